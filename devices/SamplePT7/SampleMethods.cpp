/*
 * Holds the bodies of the DD's methods, from loop test, trims and self test to the value checks
 * and the hooks around upload and download. A body gets a MethodRun and does its work through
 * run.call, whose empty or false result means the run has ended; the bodies then return at once,
 * so the order of calls is also the order of what may already have happened. Methods share state
 * through variables addressed by name, such as fixed_current_value and __TSY__abort_process.
 * addMethods registers the bodies under the names that menus, edit displays and other methods use.
 */
#include "devices/SamplePT7/SampleContent.h"

#include "devices/SamplePT7/ComputeScope.h"
#include "devices/SamplePT7/DDBuilder.h"
#include "devices/SamplePT7/MethodRun.h"
#include "devices/SamplePT7/SampleUnits.h"
#include "platform/hart/HartTimeValue.h"

#include <cmath>

namespace samplept7 {

using platform::com::Variant;
using platform::hart::DDByteArray;
using L = platform::hart::IDDBuiltinLib;
using L2 = platform::hart::IDDBuiltinLib2;

namespace {

// Shared by the loop test, the D/A trim, the download and simulation hooks and warn_loop_manual,
// so that the user reads the same request each time. The text starts in English; each further
// language follows its code between bars.
const char* const kLoopManual =
    "Loop should be removed from automatic control|de|Der Regelkreis sollte auf Handbetrieb "
    "geschaltet werden|fr|La boucle doit être mise en mode manuel";
const char* const kLoopAuto =
    "Loop may be returned to automatic control|de|Der Regelkreis kann auf Automatik "
    "zurückgeschaltet werden|fr|La boucle peut être remise en mode automatique";

// A mask for the third status byte: 0xC0 & 0x80 is not zero and counts as a malfunction, 0x40 &
// 0x80 is zero and does not.
constexpr std::uint8_t kMalfunction = 0x80;
constexpr std::uint8_t kBusy = 0x20;

/// The variable id list of a prompt that shows one variable.
std::optional<Variant> idsOf(MethodRun& run, const std::string& variable) {
    // The result is an array of one id, which the prompt text addresses as {0}. An empty result
    // means the run ended during the lookup.
    const auto id = run.call(&L::VARID, variable);
    if (!id)
        return std::nullopt;
    return Variant::array(platform::com::VT_I2, {Variant(*id)});
}

/// Appends the running method's name to `hook_call_log`, so that the order and number of hook
/// runs can be observed.
bool logHookCall(MethodRun& run) {
    // With "a;" in the log, a method named b leaves "a;b;". A log that holds no text yet counts as
    // empty.
    const auto log = run.currentValue("hook_call_log");
    const auto text = (log.isText() ? log.toString() : std::string()) + run.name() + ";";
    return run.call(&L2::Func2, 3001, Variant("hook_call_log"), Variant(text)).has_value();
}

/// Reports the outcome of a command the way a technician needs it: a communication problem
/// first, then an error response, then a device malfunction. False when the run was aborted.
bool showOutcome(MethodRun& run, std::int16_t command, const DDByteArray& status) {
    // The status bytes are tested in the order 1, 0, 2, and the first problem found is the only
    // one shown. The result tells whether the run goes on, not whether the command worked: it is
    // also true after the user has confirmed an error message. Callers that need to know about
    // success use failed.
    if (status.Item(1) != 0)
        return run.call(&L::DisplayCommStatus, static_cast<std::int16_t>(status.Item(1)));
    // Response code types of 3 and above count as errors; a lower type, such as that of a mere
    // warning, passes without a message.
    if (run.responseCodeType(command, status.Item(0)) >= 3)
        return run.call(&L::DisplayResponseStatus, command,
                        static_cast<std::int16_t>(status.Item(0)));
    if (status.Item(2) & kMalfunction)
        return run.call(&L::DisplayDeviceStatus, static_cast<std::int16_t>(status.Item(2)));
    return true;
}

/// True when the reply carried an error (communication, error response or malfunction).
bool failed(MethodRun& run, std::int16_t command, const DDByteArray& status) {
    // The same three conditions as in showOutcome. They have to change together, or a reply could
    // count as failed while the user is shown nothing.
    return status.Item(1) != 0 || run.responseCodeType(command, status.Item(0)) >= 3 ||
           (status.Item(2) & kMalfunction) != 0;
}

/// Fixes the loop current (0 leaves the fixed mode); false when the run was aborted.
bool fixCurrent(MethodRun& run, float milliAmps, bool confirm) {
    // The variable is set before command 40 is sent, because Send takes just the command number
    // and the status buffer; the current travels in the variable.
    if (!run.call(&L::AssignFloat, "fixed_current_value", milliAmps))
        return false;
    DDByteArray status(3);
    if (!run.call(&L::Send, 40, status))
        return false;
    // A refused current is shown, and the result is then true if the user carries on. In the loop
    // test this leads back to the choice of levels instead of ending the method.
    if (failed(run, 40, status))
        return showOutcome(run, 40, status);
    if (!confirm)
        return true;
    // The prompt reads the variable, not the argument, so it shows the value the device echoed.
    // The format is seven wide with three decimals: 20 appears as " 20.000".
    const auto ids = idsOf(run, "fixed_current_value");
    return ids && run.call(&L::Acknowledge,
                           "Field device fixed at %[7.3f]{0} mA|de|Feldgerät fest auf %[7.3f]{0} "
                           "mA|fr|Appareil fixé à %[7.3f]{0} mA",
                           *ids);
}

// Lets the user drive the output to one level after another until End is chosen, then releases it.
// The abort method stays in place from before the first level until after the release.
void loopTest(MethodRun& run) {
    if (!run.call(&L::Acknowledge, kLoopManual, noIds()))
        return;
    // Registered before any current is fixed. Were it added later, an abort in between would leave
    // the output at the test value.
    if (!run.call(&L::AddAbortMethod, "leave_fixed_current"))
        return;
    for (;;) {
        // The answer is the zero-based position in the list: 0 is 4 mA, 1 is 20 mA, 2 is Other and
        // 3 is End. The comparisons below rely on this order, so new levels need new numbers
        // there.
        const auto choice =
            run.call(&L::SelectFromList,
                     "Choose the analog output level|de|Analogausgangswert wählen|fr|Choisir le "
                     "niveau de sortie",
                     noIds(), "4 mA;20 mA;Other;End|de|4 mA;20 mA;Anderer;Ende");
        if (!choice)
            return;
        if (*choice == 3)
            break;
        // For Other this starts at 20 but is never sent like that: the inner loop ends only after
        // an entered value has replaced it.
        auto current = *choice == 0 ? 4.0f : 20.0f;
        if (*choice == 2) {
            // Asked again until the value is one the output can drive.
            for (;;) {
                // Made anew on each round, so a rejected entry is not offered again; the prompt
                // starts from 4 mA.
                Variant entered(4.0f);
                if (!run.call(&L::GetLocalVarValue,
                              "Enter the output current in mA|de|Ausgangsstrom in mA "
                              "eingeben|fr|Entrer le courant de sortie en mA",
                              noIds(), entered))
                    return;
                auto valid = false;
                // An entry that cannot be converted leaves valid false and is asked for again,
                // like one out of range. Both limits are included: 3.5 and 23 pass, 3.4 and 23.1
                // do not.
                platform::com::ignoreErrors([&] {
                    current = entered.toFloat();
                    valid = current >= 3.5f && current <= 23.0f;
                });
                if (valid)
                    break;
            }
        }
        if (!fixCurrent(run, current, /*confirm=*/true))
            return;
    }
    // A current of 0 leaves the fixed mode, and no confirmation is asked for it. The release comes
    // before the abort method is removed, so that an abort during the release still has its
    // clean-up.
    if (!fixCurrent(run, 0.0f, /*confirm=*/false))
        return;
    if (!run.call(&L::RemoveAbortMethod, "leave_fixed_current"))
        return;
    run.call(&L::Acknowledge, kLoopAuto, noIds());
}

// Runs as the abort method of the loop test and the D/A trim. It asks nothing and shows no outcome
// itself, since the user has already left the method that needed it.
void leaveFixedCurrent(MethodRun& run) {
    if (!run.call(&L::AssignFloat, "fixed_current_value", 0.0f))
        return;
    run.call(&L::SendCommand, 40);
}

// Trims the output at 4 mA and then at 20 mA: it fixes the current, asks for the meter reading and
// sends that reading with the point's own command. The output is released at the end, or by
// leave_fixed_current if the run is aborted.
void dacTrim(MethodRun& run) {
    // The retry settings come first so that they are in force for the commands sent further down.
    if (!run.call(&L::SETNUMBEROFRETRIES, 2) || !run.call(&L::SetRespCode, kBusy, 2))
        return;
    if (!run.call(&L::Acknowledge, kLoopManual, noIds()) ||
        !run.call(&L::AddAbortMethod, "leave_fixed_current"))
        return;
    // Ties each current to its trim command, 4 mA to 45 and 20 mA to 46. The pairs must stay
    // together, as the loop takes both from the same entry.
    const struct {
        float milliAmps;
        std::int16_t command;
    } points[] = {{4.0f, 45}, {20.0f, 46}};
    for (const auto& point : points) {
        if (!run.call(&L::AssignFloat, "fixed_current_value", point.milliAmps) ||
            !run.call(&L::SendCommand, 40))
            return;
        // A reading the device refuses is asked for again, three times at most.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Each question offers the current this point drives, never an earlier reading:
            // one OK on the 20 mA point must not trim it with the 4 mA point's reading.
            if (!run.call(&L::AssignFloat, "trim_measured_current", point.milliAmps) ||
                !run.call(&L::GetDevVarValue,
                          "Enter the meter reading in mA|de|Messwert des Amperemeters in mA "
                          "eingeben|fr|Entrer la lecture de l'ampèremètre en mA",
                          noIds(), "trim_measured_current"))
                return;
            DDByteArray status(3);
            if (!run.call(&L::Send, point.command, status))
                return;
            const auto rc = status.Item(0);
            // Codes 3, 4 and 9 are the refusals that lead to a new question. Any other code ends
            // the attempts for this point.
            if (rc != 3 && rc != 4 && rc != 9)
                break;
            // Shown after each refusal, the third included; the method then moves on to the next
            // point. The run ends here if the user aborts at the message.
            if (!run.call(&L::DisplayResponseStatus, point.command, static_cast<std::int16_t>(rc)))
                return;
        }
    }
    if (!fixCurrent(run, 0.0f, /*confirm=*/false) ||
        !run.call(&L::RemoveAbortMethod, "leave_fixed_current"))
        return;
    run.call(&L::Acknowledge, kLoopAuto, noIds());
}

void zeroTrim(MethodRun& run) {
    if (!run.call(&L::Acknowledge,
                  "Apply zero pressure to the sensor|de|Nulldruck am Sensor anlegen|fr|Appliquer "
                  "une pression nulle au capteur",
                  noIds()))
        return;
    DDByteArray status(3);
    if (!run.call(&L::Send, 43, status))
        return;
    // A refused trim changed nothing: the reason is all there is to tell.
    if (failed(run, 43, status)) {
        // The result is not needed, because the method ends here whether or not the user aborts at
        // the message.
        showOutcome(run, 43, status);
        return;
    }
    // The pressure as the trimmed sensor reads it, not as a view read it before the trim.
    if (!run.call(&L::SendCommand, 1))
        return;
    const auto pressure = run.call(&L::VARID, "pressure_value");
    // The second lookup is skipped when the first came back empty, so the single test of unit
    // below covers both ids.
    const auto unit = pressure ? run.call(&L::VARID, "pressure_unit") : std::nullopt;
    if (!unit)
        return;
    run.call(&L::Display,
             "Pressure now %[9.3f]{0} %{1}|de|Druck jetzt %[9.3f]{0} %{1}|fr|Pression "
             "actuelle %[9.3f]{0} %{1}",
             Variant::array(platform::com::VT_I2, {Variant(*pressure), Variant(*unit)}));
}

// Makes the body for either end of the range; the command and the prompt are all that differ. The
// closure keeps the pointer and not a copy of the text, so prompt must outlive the method, as the
// string literals passed by addMethods do.
MethodBody setRangeToApplied(std::int16_t command, const char* prompt) {
    return [command, prompt](MethodRun& run) {
        if (!run.call(&L::Acknowledge, prompt, noIds()))
            return;
        DDByteArray status(3);
        // Either an aborted send or an abort at the outcome message ends the method before command
        // 15.
        if (!run.call(&L::Send, command, status) || !showOutcome(run, command, status))
            return;
        run.call(&L::SendCommand, 15);
    };
}

// Starts the test with command 41, waits, then reads the extended status. The result is judged in
// steps: first the response code of command 41, then the device-specific status, and a pass is
// reported when both are zero.
void selfTest(MethodRun& run) {
    if (!run.call(&L::SETNUMBEROFRETRIES, 5) || !run.call(&L::SetRespCode, kBusy, 2))
        return;
    DDByteArray status(3);
    if (!run.call(&L::Send, 41, status))
        return;
    if (!run.call(&L::Delay, 2,
                  "Self test running ...|de|Selbsttest läuft ...|fr|Autotest en cours ...",
                  noIds()))
        return;
    // Command 1 gets a status buffer of its own, because the reply to command 41 in status is
    // still needed after it.
    DDByteArray readStatus(3);
    DDByteArray moreStatus(25);
    DDByteArray moreInfo(25);
    if (!run.call(&L::ExtSendCommand, 1, readStatus, moreStatus, moreInfo))
        return;
    if (status.Item(0) != 0) {
        // The buffer size is passed once more in the call below; the two numbers must be changed
        // together.
        DDByteArray text(64);
        if (!run.call(&L::RspcodeString, 41, static_cast<std::int16_t>(status.Item(0)), text, 64))
            return;
        run.call(&L::Acknowledge, text.Text(), noIds());
        return;
    }
    // Byte 0 of the additional status goes with the variable device_specific_status_0, by which
    // DisplayXmtrStatus is told what to show.
    if (moreStatus.Item(0) != 0) {
        run.call(&L::DisplayXmtrStatus, "device_specific_status_0",
                 static_cast<std::int16_t>(moreStatus.Item(0)));
        return;
    }
    run.call(&L::Acknowledge, "Self test passed|de|Selbsttest bestanden|fr|Autotest réussi",
             noIds());
}

// Asks first, since the output is not valid during a reset, then sends command 42 and waits before
// it tries to reach the device again.
void masterReset(MethodRun& run) {
    if (!run.call(&L::Acknowledge,
                  "The device will be reset; its output is not valid meanwhile|de|Das Gerät wird "
                  "zurückgesetzt; der Ausgang ist währenddessen ungültig|fr|L'appareil va être "
                  "réinitialisé",
                  noIds()))
        return;
    // The pause is part of the same condition as the command, so an abort during either one ends
    // the method before the retry settings are changed.
    if (!run.call(&L::SendCommand, 42) ||
        !run.call(&L::Delay, 3,
                  "Device is restarting ...|de|Gerät startet neu ...|fr|Redémarrage ...", noIds()))
        return;
    // The device stays silent while it restarts: keep asking until it answers again.
    if (!run.call(&L::SetNoDevice, 2) || !run.call(&L::SETNUMBEROFRETRIES, 10) ||
        !run.call(&L::SendCommand, 0))
        return;
    // Reached after the device has answered command 0. The request goes to the variable that
    // requestFunction uses as well.
    run.call(&L::AssignInt, "__TSY__INVOKEFUNCTIONID", -2);
}

// Takes the time once and derives both the date and the time of day from it. Two separate readings
// could fall on either side of midnight and set the clock a day off.
void setRtcToHostTime(MethodRun& run) {
    const auto now = run.call(&L2::Func1, 4010, Variant());
    if (!now)
        return;
    const auto hartDate = run.call(&L2::Func1, 4013, *now);
    if (!hartDate)
        return;
    // In the evening the count of the time of day exceeds a signed 32-bit integer.
    const auto serial = now->toDate();
    // The fraction of the serial date is the part of the day gone by: 45000.75 gives 0.75, which
    // is 18:00, and so three quarters of kCountsPerDay. The result is rounded to a whole count.
    const auto ticks =
        std::round((serial - std::floor(serial)) *
                   static_cast<double>(platform::hart::HartTimeValue::kCountsPerDay));
    // The three rtc_set variables are filled before command 89 goes out. The chain stops at the
    // first call that ends the run, so SaveValues is reached only when all the steps went through.
    if (!run.call(&L::AssignLong, "rtc_set_date", hartDate->toInt32()) ||
        !run.call(&L::AssignDouble, "rtc_set_time", ticks) ||
        !run.call(&L::AssignInt, "rtc_set_code", 1) || !run.call(&L::SendCommand, 89) ||
        !run.call(&L::SendCommand, 90) || !run.call(&L2::Func1, 4002, Variant("rtc_date_last_set")))
        return;
    run.call(&L::SaveValues);
}

// Compares the stored calibration date with today and tells the user whether more than a year has
// gone by. It changes no variable.
void checkCalibrationDue(MethodRun& run) {
    const auto calibrated = run.call(&L::LongValue, "calibration_date");
    if (!calibrated)
        return;
    const auto today = run.call(&L2::Func1, 4010, Variant());
    if (!today)
        return;
    // The stored date is a plain number, whereas today's comes from function 4010; it is converted
    // first so that function 4011 gets two dates of the same kind.
    const auto calibrationDay = run.call(&L2::Func1, 4012, Variant(*calibrated));
    if (!calibrationDay)
        return;
    const auto days = run.call(&L2::Func2, 4011, *today, *calibrationDay);
    if (!days)
        return;
    auto due = false;
    // The limit itself still counts as valid: 365 days give "Calibration valid", 366 give
    // "Calibration due".
    platform::com::ignoreErrors([&] { due = days->toDouble() > 365; });
    run.call(&L::PutMessage,
             due ? "Calibration due|de|Kalibrierung fällig|fr|Étalonnage requis"
                 : "Calibration valid|de|Kalibrierung gültig|fr|Étalonnage valide",
             noIds());
}

// The body just stores the number in __TSY__INVOKEFUNCTIONID; nothing is opened or reconnected by
// the method itself. The number is captured by value, so each registered method keeps its own.
MethodBody requestFunction(std::int16_t functionId) {
    return [functionId](MethodRun& run) {
        run.call(&L::AssignInt, "__TSY__INVOKEFUNCTIONID", functionId);
    };
}

/// Tells the user only what went wrong: a reset the device took needs no message, and its status
/// byte then holds no fault to show.
void resetConfigChangedFlag(MethodRun& run) {
    DDByteArray status(3);
    if (run.call(&L::Send, 38, status))
        showOutcome(run, 38, status);
}

// Names no variable: Fgetval and Fsetval work on the value the method is run for. It is therefore
// meant as an action of a variable and not as a menu entry.
void roundDamping(MethodRun& run) {
    const auto value = run.call(&L::Fgetval);
    if (!value)
        return;
    const auto rounded = run.call(&L2::Func2, 1016, Variant(*value), Variant(1));
    if (!rounded)
        return;
    run.call(&L::Fsetval, rounded->toDouble());
}

// Stores upper minus lower: a range of 20 to 100 gives 80. The __TSY__post_upload hook runs this
// method by its registered name, so that the span fits the values just read.
void computeRangeSpan(MethodRun& run) {
    const auto upper = run.call(&L::FloatValue, "upper_range_value");
    const auto lower = upper ? run.call(&L::FloatValue, "lower_range_value") : std::nullopt;
    if (!lower)
        return;
    if (!run.call(&L::AssignFloat, "range_span", static_cast<float>(*upper - *lower)))
        return;
    run.call(&L::SaveValues);
}

/// A check's refusal: the user reads why, and the method aborts, which keeps the value from the
/// device.
void refuse(MethodRun& run, const char* why) {
    // The message comes first, because nothing can be shown after ProcessAbort. If the run already
    // ended at the message, there is nothing left to abort.
    if (run.call(&L2::Func2, 4000, Variant(why), noIds()))
        run.call(&L::ProcessAbort);
}

// Lets the values pass when lower is strictly below upper: 0 and 100 pass, 50 and 50 are refused,
// and so is a reversed range.
void checkRangeOrder(MethodRun& run) {
    const auto upper = run.call(&L::FloatValue, "upper_range_value");
    const auto lower = upper ? run.call(&L::FloatValue, "lower_range_value") : std::nullopt;
    // An empty lower means the run ended while reading, in which case there is no value to judge
    // and no message to give.
    if (!lower || *lower < *upper)
        return;
    refuse(run, "Lower range value must be below upper range value|de|Der Messanfang muss unter "
                "dem Messende liegen|fr|La valeur basse doit être inférieure à la valeur haute");
}

/// The device takes an ISO 3166 country code: two capital letters, nothing else.
void checkCountryCode(MethodRun& run) {
    // "DE" passes; "de", "D1", "DEU" and an empty text are refused. The length is tested first,
    // which keeps the two index accesses within the text, and the comparison with 'A' to 'Z' does
    // not depend on the locale.
    const std::string code = run.currentValue("country_code").toString();
    const auto capital = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (code.size() == 2 && capital(code[0]) && capital(code[1]))
        return;
    refuse(run, "Country code must be two capital letters (ISO 3166)|de|Der Ländercode muss aus "
                "zwei Großbuchstaben bestehen (ISO 3166)|fr|Le code pays doit être composé de deux "
                "lettres majuscules (ISO 3166)");
}

// Hands over the units one at a time and stops at the first call that ends the run, so the units
// after it are not added. It is registered without hookThen and leaves no entry in hook_call_log.
void initUnitTable(MethodRun& run) {
    for (const auto& unit : sampleUnits())
        if (!run.call(&L2::AddUnit, unit.code, unit.factor, unit.offset, unit.name, ""))
            return;
}

// Wraps a hook's work so that the hook is logged after it. An empty step means there is nothing to
// do but log; a step that returns false ends the hook without an entry, so the log holds the hooks
// that ran to their end.
MethodBody hookThen(std::function<bool(MethodRun&)> step) {
    return [step = std::move(step)](MethodRun& run) {
        if (step && !step(run))
            return;
        logHookCall(run);
    };
}

// Registers the hooks run around transfers, simulation and device validation. Several report
// through __TSY__abort_process, where 0 lets the transfer go on and the other values set here, 1
// and 2, refuse it.
void addHooks(DDBuilder& b) {
    b.method("__TSY__init_unit_table", "Unit table|de|Einheitentabelle", initUnitTable);
    b.method("__TSY__init_upload", "Prepare upload|de|Upload vorbereiten", hookThen({}));
    // The variant "confirm_upload" asks the user before the transfer. The abort value is set
    // before asking, so that a cancel, which ends the run, leaves the upload refused.
    b.method("__TSY__pre_upload", "Before upload|de|Vor dem Upload",
             hookThen([confirm = b.hasFlag("confirm_upload")](MethodRun& run) {
                 // The flag is read once, when the method is declared. Without it the step is true
                 // at once and the abort value is left alone; with it the value goes to 2, then to
                 // 0 after the user has confirmed.
                 return !confirm || (run.call(&L::AssignInt, "__TSY__abort_process", 2) &&
                                     run.call(&L::Acknowledge,
                                              "Read the configuration from the device now?|de|Die "
                                              "Konfiguration jetzt aus dem Gerät lesen?",
                                              noIds()) &&
                                     run.call(&L::AssignInt, "__TSY__abort_process", 0));
             }));
    // The variant "post_upload_aborts" asks the upload to fail after its transfer.
    b.method("__TSY__post_upload", "After upload|de|Nach dem Upload",
             hookThen([aborts = b.hasFlag("post_upload_aborts")](MethodRun& run) {
                 // Setting the abort value does not end the hook: the span is still computed
                 // below, and the hook is still logged.
                 if (aborts && !run.call(&L::AssignInt, "__TSY__abort_process", 2))
                     return false;
                 // Runs the method by its registered name, so a change of that name in addMethods
                 // has to be made here as well.
                 return run.call(&L2::Func1, 4001, Variant("compute_range_span")).has_value();
             }));
    b.method("__TSY__init_download", "Prepare download|de|Download vorbereiten",
             hookThen([](MethodRun& run) {
                 const auto writeProtect = run.call(&L::IntValue, "write_protect");
                 if (!writeProtect)
                     return false;
                 // A value of 1 means write-protected and sets the abort value to 1. Any other
                 // value leaves the variable untouched and counts as success.
                 return *writeProtect != 1 ||
                        run.call(&L::AssignInt, "__TSY__abort_process", 1).has_value();
             }));
    // The abort value is set before asking: a cancel ends the run and leaves it behind, and a
    // local variable is not restored when the run ends.
    b.method("__TSY__pre_download", "Before download|de|Vor dem Download",
             hookThen([](MethodRun& run) {
                 // The same steps as in a confirmed upload, but under every variant: the download
                 // stays refused until the user has answered the loop prompt.
                 return run.call(&L::AssignInt, "__TSY__abort_process", 2) &&
                        run.call(&L::Acknowledge, kLoopManual, noIds()) &&
                        run.call(&L::AssignInt, "__TSY__abort_process", 0);
             }));
    b.method("__TSY__post_download", "After download|de|Nach dem Download",
             hookThen([](MethodRun& run) {
                 return run.call(&L::Acknowledge, kLoopAuto, noIds()).has_value();
             }));
    b.method("__TSY__post_user_cancel_download", "Download cancelled|de|Download abgebrochen",
             hookThen([](MethodRun& run) {
                 return run.call(&L::PutMessage,
                                 "Download cancelled; the device may hold a partial "
                                 "configuration|de|Download abgebrochen; das Gerät kann eine "
                                 "unvollständige Konfiguration enthalten|fr|Téléchargement "
                                 "annulé; la configuration de l'appareil peut être partielle",
                                 noIds());
             }));
    b.method("__TSY__validate_device_method", "Validate device|de|Gerät prüfen",
             hookThen([](MethodRun& run) {
                 const auto firmware = run.call(&L::IntValue, "software_revision");
                 if (!firmware)
                     return false;
                 // Revision 10 is the first one accepted: 10 gives a result of 1, 9 gives 0 and
                 // the message.
                 if (*firmware >= 10)
                     return run.call(&L::AssignInt, "__TSY__validate_device_result", 1).has_value();
                 // The result is stored before the message appears, so it stands even if the user
                 // aborts there.
                 return run.call(&L::AssignInt, "__TSY__validate_device_result", 0) &&
                        run.call(&L2::Func2, 4000,
                                 Variant("The device firmware is too old for this DD; firmware "
                                         "10 or later is needed|de|Die Gerätefirmware ist zu alt; "
                                         "Firmware 10 oder neuer ist nötig|fr|Le micrologiciel "
                                         "est trop ancien; version 10 ou plus requise"),
                                 noIds())
                            .has_value();
             }));
    b.method("__TSY__PreSimulationMethod", "Before simulation|de|Vor der Simulation",
             hookThen([](MethodRun& run) {
                 return run.call(&L::Acknowledge, kLoopManual, noIds()).has_value();
             }));
    b.method("__TSY__PostSimulationMethod", "After simulation|de|Nach der Simulation",
             hookThen([](MethodRun& run) {
                 return run.call(&L::Acknowledge, kLoopAuto, noIds()).has_value();
             }));
    // Also registered without hookThen, so a reset does not show in hook_call_log.
    // diag_service_menu lists this method under the same "no_hooks" condition.
    b.method("__TSY__ResetCCFMethod",
             "Reset 'configuration changed'|de|Konfigurationsänderung quittieren|fr|Acquitter "
             "'configuration modifiée'",
             resetConfigChangedFlag);
}

} // namespace

// The names given here are the ones menus, edit displays and AddAbortMethod refer to, so renaming
// a method means searching for its name in the other lists and bodies.
void addMethods(DDBuilder& b) {
    // Makes the loop test and the D/A trim valid while loop_current_mode is 1, as both work by
    // driving the loop current.
    const auto loopEnabled = [](ComputeScope& s) { return s.intValue("loop_current_mode") == 1; };
    b.method("loop_test", "Loop test|de|Schleifentest|fr|Test de boucle", loopTest, loopEnabled,
             "Drives the analog output to fixed values|de|Setzt den Analogausgang auf feste "
             "Werte|fr|Force la sortie analogique");
    // Registered as a method because AddAbortMethod and RemoveAbortMethod find it by this name. No
    // menu lists it.
    b.method("leave_fixed_current", "Leave fixed current|de|Festen Strom verlassen",
             leaveFixedCurrent);
    b.method("dac_trim", "D/A trim|de|D/A-Abgleich|fr|Ajustage N/A", dacTrim, loopEnabled);
    b.method("zero_trim", "Zero trim|de|Nullpunktabgleich|fr|Ajustage du zéro", zeroTrim);
    b.method("set_urv_applied",
             "Set URV to applied pressure|de|Messende auf anliegenden Druck setzen",
             setRangeToApplied(36, "Apply the pressure for the upper range value|de|Druck für "
                                   "das Messende anlegen|fr|Appliquer la pression haute"));
    b.method("set_lrv_applied",
             "Set LRV to applied pressure|de|Messanfang auf anliegenden Druck setzen",
             setRangeToApplied(37, "Apply the pressure for the lower range value|de|Druck für "
                                   "den Messanfang anlegen|fr|Appliquer la pression basse"));
    b.method("self_test", "Self test|de|Selbsttest|fr|Autotest", selfTest);
    b.method("master_reset", "Device reset|de|Geräte-Reset|fr|Réinitialisation", masterReset);
    b.method("set_rtc_to_host_time", "Set device clock|de|Geräteuhr stellen|fr|Régler l'horloge",
             setRtcToHostTime);
    b.method("check_calibration_due",
             "Calibration status|de|Kalibrierstatus|fr|État de l'étalonnage", checkCalibrationDue);
    b.method("open_process_trend", "Open trend|de|Trend öffnen|fr|Ouvrir la tendance",
             requestFunction(256));
    b.method("reconnect_device", "Reconnect|de|Neu verbinden|fr|Reconnecter", requestFunction(-1));
    b.method("round_damping", "Round damping|de|Dämpfung runden", roundDamping);
    // Waits for the user to confirm, whereas return_loop_auto below just puts up its message. The
    // range_edit_display uses both.
    b.method("warn_loop_manual", "Loop to manual|de|Regelkreis auf Hand",
             [](MethodRun& run) { run.call(&L::Acknowledge, kLoopManual, noIds()); });
    b.method("return_loop_auto", "Loop to automatic|de|Regelkreis auf Automatik",
             [](MethodRun& run) { run.call(&L::PutMessage, kLoopAuto, noIds()); });
    b.method("compute_range_span", "Compute span|de|Messspanne berechnen", computeRangeSpan);
    b.method("check_range_order", "Check range order|de|Messbereich prüfen", checkRangeOrder);
    b.method("check_country_code", "Check country code|de|Ländercode prüfen", checkCountryCode);
    // Independent of "no_hooks", and its body does nothing but log its run.
    if (b.hasFlag(kOverrideHost))
        // The DD's own part of the data-set refresh; the system's refresh runs after it.
        b.method("__TSY__METHOD_REFRESH_DATASET",
                 "Refresh data set|de|Datensatz auffrischen|fr|Actualiser les données",
                 hookThen({}));
    // Without the hooks a transfer asks nothing and checks nothing through these methods. The
    // menus that depend on them are left out under the same flag.
    if (!b.hasFlag("no_hooks"))
        addHooks(b);
}

} // namespace samplept7
