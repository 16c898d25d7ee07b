/*
 * Connects an SDK client's jobs with the scheduler's queue. A transaction is checked, written as a
 * DataExchangeRequest document and queued with the SDK job in UserData and this server's key in
 * UserID; the answer comes back through DeliverJobResult, which finds the SDK job there and fills
 * its protocol data. Requests for exclusive use take the same route without a document.
 * InitCommServer has to run first, because without a scheduler nothing can be queued. The
 * scheduler is held weakly and locked anew in each method that uses it, so its disappearance
 * becomes a failed job or a silent return.
 */
#include "Lib/comm/clsSDKCommServ.h"

#include "Lib/comm/HartDocuments.h"
#include "Lib/comm/clsFDTComm.h"
#include "Lib/comm/clsFdtCommJob.h"
#include "Lib/common/API32Helpers.h"
#include "Lib/common/FramewrightError.h"
#include "Lib/common/xmlTools.h"
#include "platform/hart/ByteBuffer.h"
#include "platform/sdk/SDKCommClient.h"
#include "platform/sdk/SDKJob.h"
#include "platform/sdk/SDKProtocolData.h"

namespace lib {

using platform::hart::ByteBuffer;
using platform::sdk::SDKJob;
using platform::sdk::SDKProtocolData;

namespace {

constexpr char kCrLf[] = "\r\n";

// Accepts a null job because callers pass the result of a cast that may have failed. The text is
// set before the status, so it is already in place when the job turns to failed.
void fail(SDKJob* job, const std::string& text) {
    if (!job)
        return;
    job->SetErrorText(text);
    job->SetStatus(SDKJob::kFailed);
}

/// The bytes of a hex text as a byte array; an empty array for none or for a text that is no
/// hex.
Variant bytesOf(const std::optional<std::string>& hex) {
    ByteBuffer buffer;
    if (hex)
        ignoreErrors([&] { buffer.putHex(0, -1, *hex); });
    return buffer.contents();
}

} // namespace

// The key stored here goes into the UserID of the jobs queued later and is what Detach hands to
// RemoveCommServer, so it must match the key the scheduler uses for this server.
void clsSDKCommServ::InitCommServer(const std::string& key,
                                    const std::shared_ptr<clsFDTComm>& parent) {
    m_Key = key;
    m_Parent = parent;
}

void clsSDKCommServ::Attach(const std::shared_ptr<platform::sdk::SDKCommClient>& pSDKCommClient) {
    if (m_Client)
        RaiseFrameError(0, "");
    m_Client = pSDKCommClient;
    // A newly attached client starts without exclusive use, whatever the flag held before.
    m_ExclusiveGranted = false;
}

// Queues a request only while exclusive use is not held and the scheduler exists; otherwise the
// SDK job is answered at once with result false. An object that is no SDKJob is still queued, but
// DeliverJobResult will find nothing to report to.
void clsSDKCommServ::RequestExclusive(const ObjectPtr& pSDKAsyncObject) {
    const auto sdkJob = std::dynamic_pointer_cast<SDKJob>(pSDKAsyncObject);
    const auto parent = m_Parent.lock();
    if (!m_ExclusiveGranted && parent) {
        auto job = std::make_shared<clsFdtCommJob>();
        job->Initialize(jidRequestExclusive, CreateGuidText(Variant(false)), "");
        job->UserData = pSDKAsyncObject;
        job->UserID = m_Key;
        parent->AddJob(job);
        if (sdkJob)
            sdkJob->SetStatus(SDKJob::kQueued);
        return;
    }
    if (!sdkJob)
        return;
    // Asking again while holding the channel counts as completed rather than failed; the result
    // false set below tells the client that this request granted nothing new.
    if (m_ExclusiveGranted) {
        sdkJob->SetErrorText("Exclusive Communication already granted");
        sdkJob->SetStatus(SDKJob::kCompleted);
    } else {
        fail(sdkJob.get(), "No connection to communication object!");
    }
    sdkJob->SetResult(false);
}

// Does nothing unless exclusive use is held. The job gets no UserData, so no SDK job hears of its
// outcome, and the flag is cleared at once without waiting for the scheduler.
void clsSDKCommServ::ReleaseExclusive() {
    const auto parent = m_Parent.lock();
    if (!parent || !m_ExclusiveGranted)
        return;
    auto job = std::make_shared<clsFdtCommJob>();
    job->Initialize(jidReleaseExclusive, CreateGuidText(Variant(false)), "");
    job->UserID = m_Key;
    parent->AddJob(job);
    m_ExclusiveGranted = false;
}

void clsSDKCommServ::OnPreparedToReleaseCommServer() {
    if (m_Client)
        m_Client->OnPreparedToReleaseCommServer();
}

// The order matters: the client is dropped first, so ReleaseParent has nobody to send
// OnCommServerLost to, and exclusive use is given back while m_Parent can still be locked, since
// ReleaseExclusive queues nothing without it.
void clsSDKCommServ::Detach() {
    m_Client.reset();
    if (m_ExclusiveGranted)
        ReleaseExclusive();
    if (const auto parent = m_Parent.lock()) {
        parent->RemoveCommServer(m_Key);
        ReleaseParent();
    }
}

// Also runs as the last step of Detach, where the client is already gone; a client still attached
// here learns that its server has lost the scheduler.
void clsSDKCommServ::ReleaseParent() {
    m_Parent.reset();
    // Without a scheduler there is no channel to hold.
    m_ExclusiveGranted = false;
    if (m_Client)
        m_Client->OnCommServerLost();
}

void clsSDKCommServ::SynchronousTransaction(const ObjectPtr&, const ObjectPtr&) {
    throw ComError(E_NOTIMPL, "clsSDKCommServ", "synchronous SDK transactions are not supported");
}

void clsSDKCommServ::AsynchronousTransaction(const ObjectPtr& pSDKAsyncObject,
                                             const ObjectPtr& pProtocolData) {
    const auto sdkJob = std::dynamic_pointer_cast<SDKJob>(pSDKAsyncObject);
    const auto job = CreateTransactionJob(sdkJob, pProtocolData);
    if (!job) {
        fail(sdkJob.get(), "Job could not be created!");
        return;
    }
    if (const auto parent = m_Parent.lock()) {
        // Makes DeliverJobResult finish the SDK job with kCompleted instead of
        // kCompletedSynchronous.
        job->IsSynchronous = false;
        parent->AddJob(job);
        if (sdkJob)
            sdkJob->SetStatus(SDKJob::kQueued);
    } else {
        fail(sdkJob.get(), "No connection to communication object!");
    }
}

// Returns a complete job that is not yet queued, or nullptr after marking the SDK job as failed.
// The scheduler is needed already at this point, because the communication reference in the
// document comes from it.
std::shared_ptr<clsFdtCommJob>
clsSDKCommServ::CreateTransactionJob(const std::shared_ptr<SDKJob>& sdkJob,
                                     const ObjectPtr& protocolData) {
    const auto parent = m_Parent.lock();
    if (!parent) {
        fail(sdkJob.get(), "Connection is not established!");
        return nullptr;
    }
    const auto data = std::dynamic_pointer_cast<SDKProtocolData>(protocolData);
    if (!data) {
        fail(sdkJob.get(), "Wrong protocol object!");
        return nullptr;
    }
    std::string reference;
    std::int32_t command = 0;
    // Both reads can raise a ComError; trapping them together means that no document is built from
    // a reference without its command number, or the reverse.
    const bool read = trapErrors(
        [&] {
            reference = parent->GetCommunicationReference();
            command = data->CommandNumber();
        },
        [&](const ComError&) { fail(sdkJob.get(), "Unknown error!"); });
    if (!read)
        return nullptr;
    if (reference.empty()) {
        fail(sdkJob.get(), "Wrong protocol object!");
        return nullptr;
    }
    ByteBuffer request;
    // If the request data cannot be read, the buffer stays empty and the transaction goes out with
    // an empty byteArray.
    ignoreErrors([&] { request.setContents(data->RequestData()); });
    std::string bytes;
    // Blanks are taken out of the hex text, so "01 0A FF" becomes "010AFF" in the byteArray
    // attribute. An empty buffer skips getHex altogether.
    for (const char c : request.length() > 0 ? request.getHex(0, -1) : std::string())
        if (c != ' ')
            bytes += c;

    // Built in one piece: the reference comes from the frame and is escaped, and no value is
    // ever searched for placeholders.
    const std::string document = std::string("<?xml version=\"1.0\"?>") + kCrLf +
                                 "<FDT xmlns=\"x-schema:FDTHARTCommunicationSchema.xml\" "
                                 "xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">" +
                                 kCrLf + "<DataExchangeRequest commandNumber=\"" +
                                 std::to_string(command) + "\" communicationReference=\"" +
                                 XmlEscape(Variant(reference)) + "\">" + kCrLf +
                                 "<fdt:CommunicationData byteArray=\"" + bytes + "\"/>" + kCrLf +
                                 "</DataExchangeRequest>" + kCrLf + "</FDT>" + kCrLf;

    auto job = std::make_shared<clsFdtCommJob>();
    job->Initialize(jidTransactionRequest, CreateGuidText(Variant(false)), document);
    // DeliverJobResult fetches this object again through ProtocolData() to store the answer in it;
    // without it the response would end as failed.
    if (sdkJob)
        sdkJob->SetProtocolData(protocolData);
    job->UserData = sdkJob;
    job->UserID = m_Key;
    return job;
}

// Turns a finished scheduler job into the final state of its SDK job. Jobs without an SDK job in
// UserData, such as exclusive releases, are ignored, and a transaction request that was not
// cancelled leaves the SDK job untouched.
void clsSDKCommServ::DeliverJobResult(clsFdtCommJob& job) {
    const auto sdkJob = std::dynamic_pointer_cast<SDKJob>(job.UserData);
    if (!sdkJob)
        return;
    // A job the client cancelled ends as cancelled, whether the scheduler dropped its request or
    // its answer came: either way the client asked to hear no more of it.
    if ((job.ID == jidTransactionRequest || job.ID == jidTransactionResponse ||
         job.ID == jidRequestExclusive) &&
        sdkJob->Status() == SDKJob::kCancelRequested) {
        sdkJob->SetStatus(SDKJob::kCancelConfirmed);
        return;
    }
    if (job.ID == jidTransactionResponse) {
        std::shared_ptr<SDKProtocolData> data;
        ignoreErrors(
            [&] { data = std::dynamic_pointer_cast<SDKProtocolData>(sdkJob->ProtocolData()); });
        if (!data) {
            fail(sdkJob.get(), "No Protocol data object in WorkerData!");
            return;
        }
        // A request the frame refused has an empty answer: it failed, and its client must not
        // take empty data for the device's reply.
        if (job.CommFrame.empty()) {
            fail(sdkJob.get(), "No response received!");
            return;
        }
        // The protocol data is filled before the status changes, so the answer is there once the
        // job shows as completed.
        ParseDataExchangeResponse(*data, job);
        sdkJob->SetResult(true);
        sdkJob->SetStatus(job.IsSynchronous ? SDKJob::kCompletedSynchronous : SDKJob::kCompleted);
    } else if (job.ID == jidRequestExclusive) {
        // Two requests can be queued before the first is answered, because RequestExclusive checks
        // the flag only when queuing. The first grant sets the flag; the second request then
        // completes with result false.
        if (m_ExclusiveGranted) {
            sdkJob->SetResult(false);
            sdkJob->SetStatus(SDKJob::kCompleted);
        } else if (sdkJob->Result()) {
            m_ExclusiveGranted = true;
            sdkJob->SetStatus(SDKJob::kCompleted);
        } else {
            sdkJob->SetStatus(SDKJob::kFailed);
        }
    }
}

// Each value is stored under its own ignoreErrors, so one that fails does not keep the others from
// the client. A part missing from the answer is stored as an empty array.
void clsSDKCommServ::ParseDataExchangeResponse(SDKProtocolData& data, const clsFdtCommJob& job) {
    const auto parts = HartDocuments::ReadExchangeParts(job.CommFrame);
    ignoreErrors([&] { data.SetResponseData(bytesOf(parts.byteArray)); });
    ignoreErrors([&] { data.SetCommunicationError(bytesOf(parts.communicationError)); });
    // Stays 0 when the answer has no command response or its conversion fails, and is stored even
    // then, replacing a code left from before.
    std::int32_t code = 0;
    if (parts.commandResponse)
        ignoreErrors([&] {
            ByteBuffer buffer;
            buffer.Unsigned(0, -1, Variant(*parts.commandResponse).toInt32());
            code = static_cast<std::int32_t>(buffer.Unsigned(0, 1));
        });
    ignoreErrors([&] { data.SetResponseCode(code); });
}

} // namespace lib
