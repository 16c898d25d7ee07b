#pragma once

#include "Lib/common/PlatformNames.h"
#include "platform/hart/DDMenu.h"
#include "platform/hart/DDObjectRef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::hart {
class DDDataItem;
class DDTransaction;
class DDTransactionDef;
class DDVariable;
class IDDComponents;
class IDDKernel;
class IDDWorkerDB;
} // namespace platform::hart

namespace lib {

// What the transfers of a component set share, the synchronous ones of the set and the upload
// and download jobs of the job engine.

/// The set's up/download menu: standard menu 1 of the DD library, the name before its "[...]"
/// part. Raises ComError E_POINTER when the set has no DD information.
platform::hart::DDObjectRef UpDownloadMenu(platform::hart::IDDComponents& set);

/// The menu `definition` as `kernel` computes it; none when `db` holds no menu under that name or
/// the computation fails.
std::optional<platform::hart::DDMenu> ComputedMenu(platform::hart::IDDWorkerDB& db,
                                                   platform::hart::IDDKernel& kernel,
                                                   const platform::hart::DDObjectRef& definition);

/// Runs the DD method `name` through `kernel`, with the method's own database entry as context,
/// when `db` holds the method and the kernel finds it valid; false when it did not run. Errors of
/// the run reach the caller (through the kernel guard there are none).
bool RunDDMethod(platform::hart::IDDWorkerDB& db, platform::hart::IDDKernel& kernel,
                 const std::string& name);

/// Whether `list` holds `reference` (compared as DD objects are: by name and kind).
bool listed(const std::vector<platform::hart::DDObjectRef>& list,
            const platform::hart::DDObjectRef& reference);

/// Whether `variable` is local: the host's own, never read from or written to the device.
bool isLocal(const platform::hart::DDVariable& variable);

/// Whether nobody gave the data set's `variable` its value (the DD's default of a new instance,
/// or what a relation derived from one) while the device can give it: a write sends the
/// device's. A value the device cannot give is the data set's whatever it is.
bool nobodyGave(const platform::hart::DDVariable& variable);

/// The value of `variable` as an edit would have given it: a HART text comes filled with NULs
/// to its size, which no edit types.
Variant typedValue(const platform::hart::DDVariable& variable);

/// Whether `other`, a value of `variable` as another holds it (the record of the device, the
/// DD's default) with the unit it names, is the value `variable` holds: the same value in the
/// same unit, `other` converted into the unit of `variable` first with the unit table of `units`
/// (nullptr: none), and compared as the device takes them (numbers that go out as the same
/// float, texts that differ only in what fills their field). A number in another unit that the
/// table cannot convert (a scaled range's) is another value.
bool sameValue(const platform::hart::DDVariable& variable, const platform::hart::DDVariable& other,
               platform::hart::IDDWorkerDB* units);

/// What the instance's record of its device `device` (its copy of the device's values) tells of
/// `variable` of the data set: whether the device holds the same value in the same unit
/// (sameValue()); nullopt when the record holds no value of it.
std::optional<bool> recordedAlike(const platform::hart::DDVariable& variable,
                                  platform::hart::IDDWorkerDB& device);

/// Whether the device holds the value `variable` of the data set holds: as the record of the
/// device `device` tells (recordedAlike(); a value it holds none of is not known to be held).
/// Without a record (nullptr), a value the device gave that is not marked to be written. A value
/// the data set takes for the device's that the device no longer holds (changed since, or edited
/// by hand) is no longer held: given again, it is a change.
bool deviceHolds(const platform::hart::DDVariable& variable, platform::hart::IDDWorkerDB* device);

/// Whether `variable` of the data set holds the value the device gave the instance, as far as
/// `device` (the instance's copy of the device's values; nullptr when it has none) tells: the
/// same value in the same unit, or none to tell by. A value that differs from the device's was
/// written by someone else: a hand or a tool.
bool asTheDeviceGaveIt(const platform::hart::DDVariable& variable,
                       platform::hart::IDDWorkerDB* device);

/// Whether a download may write `variable`, the variable of the up/download menu's `item`: one
/// that is not local, that its handling and the item let be written, and that the DD holds
/// valid now.
bool mayBeWritten(const platform::hart::DDVariable& variable,
                  const platform::hart::DDMenuItem& item);

/// Why a download or a write of the changes cannot send the change the data set marks of
/// `variable` by itself, for a reason that needs no device, as a phrase ("it is read-only");
/// `item` is its item of the download menu, nullptr when the menu has none. Nullopt when it
/// may go out: whether a write command carries it is the caller's to find.
std::optional<std::string> unsendableChangeReason(const platform::hart::DDVariable& variable,
                                                  const platform::hart::DDMenuItem* item);

/// The variable of a reply item from 3 on that carries the outcome of its transaction (a value
/// the device answered, with the error the evaluation of the reply gave it); nullptr for an item
/// that carries none.
const platform::hart::DDVariable* outcomeVariable(const platform::hart::DDDataItem& item);

/// Whether the reply item `reply` of `transaction` only describes the request: it answers an
/// item the request carried as INFO (the unit code of the range values a request sends, which the
/// device does not take for its own unit), and tells nothing the device holds.
bool describesRequest(const platform::hart::DDTransaction& transaction,
                      const platform::hart::DDDataItem& reply);

/// Whether the device acknowledged the exchange `finished`: answered (the command channel's last
/// result `lastResult` tells of a reply), neither busy nor with an error of its response code (a
/// warning is no error) or of a reply value.
bool acknowledged(const platform::hart::DDTransactionDef& finished, std::int32_t lastResult);

/// Whether `finished` is a write the device took: a write it acknowledged (acknowledged()).
bool acknowledgedWrite(const platform::hart::DDTransactionDef& finished, std::int32_t lastResult);

/// The reason of a change that no write command of the DD carries.
inline constexpr char kNoWriteCommandReason[] = "no write command of the DD carries it";
/// The reason of a change the DD does not use with the other values of the data set (a scaled
/// range while scaling is off).
inline constexpr char kNotValidReason[] = "it is not valid with the other values of the data set";

} // namespace lib
