/*
 * Runs the numbered builtins of DD methods: an ID selects arithmetic, rounding, HART date
 * conversion, text comparison, a message box or another method. Both dispatchers run their cases
 * inside ignoreErrors, so a raise from a helper or a Variant conversion ends the case; that and an
 * unknown ID set m_IsAbort and return a default Variant. A case without a result returns the same
 * default Variant, so m_IsAbort is what tells failure from success. The math helpers test their
 * argument or result because the C math functions answer with NaN or infinity instead of raising.
 */
#include "Lib/builtins/CDDBuiltinLib.h"

#include "Lib/common/interfaces/HartEnums.h"
#include "Lib/database/CDDSiStorManager.h"
#include "Lib/database/CDDWorkerDB.h"
#include "Lib/database/CHartUnit.h"
#include "platform/async/Clock.h"
#include "platform/async/Dispatcher.h"
#include "platform/hart/DDMethod.h"
#include "platform/hart/HartDate.h"
#include "platform/hart/IDDKernel.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace lib {

namespace {

// The functions raise on what has no result (a square root of a negative number, a
// logarithm of zero, an overflow, an impossible date); the dispatcher turns any of them into
// an aborted run.

[[noreturn]] void fail(HRESULT number, const char* what) {
    throw ComError(number, "CDDBuiltinLib.Func", what);
}

// Turns an infinity or NaN from a C math function into an overflow error: exp(710) is beyond the
// largest double, comes back infinite and fails here.
double checked(double result) {
    if (!std::isfinite(result))
        fail(platform::com::kOverflow, "overflow");
    return result;
}

double squareRoot(double x) {
    if (x < 0)
        fail(platform::com::kInvalidProcedureCall, "square root of a negative number");
    return std::sqrt(x);
}

double logarithm(double x) {
    // Written as a negation so that NaN, which compares false with everything, fails together with
    // zero and negative numbers.
    if (!(x > 0))
        fail(platform::com::kInvalidProcedureCall, "logarithm of a number not above zero");
    return std::log(x);
}

double exponential(double x) {
    // Underflow passes: for -1000 the result is 0, which is finite, while 1000 overflows and
    // raises.
    return checked(std::exp(x));
}

/// asin and acos are defined on [-1, 1] including its ends; only values outside (or NaN) fail.
double arcSine(double x) {
    if (!(x >= -1 && x <= 1))
        fail(platform::com::kInvalidProcedureCall, "arc sine of a value outside -1 to 1");
    return std::asin(x);
}

double arcCosine(double x) {
    if (!(x >= -1 && x <= 1))
        fail(platform::com::kInvalidProcedureCall, "arc cosine of a value outside -1 to 1");
    return std::acos(x);
}

/// 1 finite and not zero, 2 infinite, 3 NaN, 4 zero.
std::int16_t classifyDouble(double x) {
    if (std::isnan(x))
        return 3;
    if (std::isinf(x))
        return 2;
    // Negative zero equals 0 and gives 4; a denormal number gives 1.
    return x == 0 ? 4 : 1;
}

// Keeps the type of a 16-bit, 32-bit or single argument; another type is converted to double and
// returned as one.
Variant absoluteValue(const Variant& par) {
    switch (par.vt()) {
    case platform::com::VT_I2: {
        const auto value = par.toInt16();
        // -32768 has no positive counterpart in 16 bits, where the range ends at 32767, so it
        // raises instead of wrapping.
        if (value == std::numeric_limits<std::int16_t>::min())
            fail(platform::com::kOverflow, "overflow");
        return Variant(static_cast<std::int16_t>(value < 0 ? -value : value));
    }
    case platform::com::VT_I4: {
        const auto value = par.toInt32();
        // Tested before the negation, because negating the smallest int32 is undefined in C++.
        if (value == std::numeric_limits<std::int32_t>::min())
            fail(platform::com::kOverflow, "overflow");
        return Variant(value < 0 ? -value : value);
    }
    case platform::com::VT_R4:
        return Variant(std::fabs(par.toFloat()));
    default:
        return Variant(std::fabs(par.toDouble()));
    }
}

/// Rounds to `places` decimals with halves going to the even neighbour.
double roundToPlaces(double value, std::int16_t places) {
    if (places < 0)
        fail(platform::com::kInvalidProcedureCall, "negative number of decimal places");
    if (places > 15)
        return value;
    const double scale = std::pow(10.0, places);
    // With 2 places, 0.125 scales to 12.5, goes to the even 12 and comes back as 0.12; 0.375
    // scales to 37.5 and gives 0.38.
    const double scaled = value * scale;
    // Scaling can overflow, as for 1e300 with 15 places; the unchanged value is returned then, and
    // NaN and infinity pass through the same way.
    if (!std::isfinite(scaled))
        return value;
    return std::nearbyint(scaled) / scale;
}

/// The date of a HART date at midnight, as a date serial.
double hartDateToDate(std::int32_t hartDate) {
    const auto date = platform::hart::HartDate::unpack(hartDate);
    if (!date)
        fail(platform::com::kInvalidProcedureCall, "no calendar date in the HART date");
    return date->serial();
}

std::int32_t dateToHartDate(double date) {
    // The year byte holds 1900 to 2155; another year cannot be told apart from one of those.
    const auto hartDate = platform::hart::HartDate::fromSerial(date);
    if (!hartDate)
        fail(platform::com::kOverflow, "year outside the range of a HART date");
    return hartDate->packed();
}

} // namespace

Variant CDDBuiltinLib::Func1(std::int32_t ID, const Variant& par) {
    Variant result;
    // Cleared in the default case: an unknown ID raises nothing and would otherwise pass for a
    // call without a result.
    bool known = true;
    const bool ok = ignoreErrors([&] {
        // Converts on demand and inside ignoreErrors: cases that take text, such as 4001, do not
        // ask for a number, and a failing conversion aborts like other errors.
        const auto x = [&] { return par.toDouble(); };
        switch (ID) {
        case 1000:
            result = Variant(std::cos(x()));
            break;
        case 1001:
            result = Variant(std::sin(x()));
            break;
        case 1002:
            result = Variant(checked(std::tan(x())));
            break;
        case 1003:
            result = Variant(arcCosine(x()));
            break;
        case 1004:
            result = Variant(arcSine(x()));
            break;
        case 1005: {
            const double v = x();
            // Each exponential is checked by itself, so arguments beyond about 709.78 on either
            // side of zero raise.
            result = Variant(checked((exponential(v) + exponential(-v)) / 2));
            break;
        }
        case 1006: {
            const double v = x();
            result = Variant(checked((exponential(v) - exponential(-v)) / 2));
            break;
        }
        case 1007:
            result = Variant(std::tanh(x()));
            break;
        case 1008:
            result = Variant(exponential(x()));
            break;
        case 1009:
            result = Variant(logarithm(x()));
            break;
        case 1010:
            result = Variant(logarithm(x()) / std::log(10.0));
            break;
        case 1011:
            result = Variant(logarithm(x()) / std::log(2.0));
            break;
        case 1012:
            result = absoluteValue(par);
            break;
        case 1013:
            result = Variant(squareRoot(x()));
            break;
        case 1014:
            result = Variant(std::cbrt(x()));
            break;
        case 1015:
            // Rounds up by flooring the negated number: 2.3 becomes -2.3, floors to -3 and gives
            // 3, while -2.3 gives -2.
            result = Variant(-std::floor(-x()));
            break;
        case 1017:
            result = Variant(Variant(x()).toInt16());
            break;
        case 1018:
            result = Variant(std::floor(x()));
            break;
        case 1019:
            result = Variant(classifyDouble(x()));
            break;
        case 1020:
        case 1021:
            result = Variant(x());
            break;
        case 4001:
            result = Variant(RunMethodByName(par.toString()));
            break;
        case 4002:
            // Leaves the result empty on success. The early returns of the upload raise nothing,
            // so they do not abort the run.
            UploadToInstanceDataSet(par.toString());
            break;
        case 4010:
            result = Variant::date(platform::async::Dispatcher::current().clock().localNow());
            break;
        case 4012:
            result = Variant::date(hartDateToDate(par.toInt32()));
            break;
        case 4013:
            result = Variant(dateToHartDate(x()));
            break;
        default:
            known = false;
            break;
        }
    });
    if (!ok || !known) {
        m_IsAbort = true;
        return Variant();
    }
    return result;
}

Variant CDDBuiltinLib::Func2(std::int32_t ID, const Variant& par1, const Variant& par2) {
    Variant result;
    bool known = true;
    const bool ok = ignoreErrors([&] {
        switch (ID) {
        case 1016:
            result = Variant(roundToPlaces(par1.toDouble(), par2.toInt16()));
            break;
        case 3000:
            result = Variant(par1.toString() == par2.toString());
            break;
        case 3001:
            result = Variant(AssignString(par1.toString(), par2.toString()));
            break;
        case 4000: {
            // A message box of the method: the run goes on whatever the user answers.
            const auto title = GetMethodTitle();
            const auto prompt = FormatPrompt(par1.toString(), par2);
            ShowMethodMessage(kMessageIconCritical, title, prompt, -1);
            break;
        }
        case 4011:
            // Both serials stand at midnight, so the difference is in whole days, negative when
            // the first date is the earlier one.
            result = Variant(
                std::floor(hartDateToDate(par1.toInt32()) - hartDateToDate(par2.toInt32())));
            break;
        default:
            known = false;
            break;
        }
    });
    if (!ok || !known) {
        m_IsAbort = true;
        return Variant();
    }
    return result;
}

// Goes through the method objects by position and stops at the first whose definition has the
// name. True means that the name was found: a method that is not Valid is not executed and still
// gives true.
bool CDDBuiltinLib::RunMethodByName(const std::string& name) {
    const auto database = WorkerDB();
    const auto kernel = RawKernel();
    // The search begins at position 1 and ends with -1; going on from position + 1 keeps the loop
    // from finding the same object again.
    for (auto position = database->FindNextObject(1, DDObjectKind::Method); position != -1;
         position = database->FindNextObject(position + 1, DDObjectKind::Method)) {
        auto entry = database->Object(position);
        const auto& definition = entry.ObjectDefinition();
        const auto method = kernel->GetMethod(definition);
        if (!method || method->Definition().Name() != name)
            continue;
        if (method->Valid()) {
            bool inAbort = false;
            GuardedKernel()->ExecuteMethod(definition, entry, inAbort);
        }
        return true;
    }
    return false;
}

// Uploads a variable's value if the worker database is the online data set, the name resolves and
// the storage manager is a CDDSiStorManager. If one of these does not hold it returns quietly.
void CDDBuiltinLib::UploadToInstanceDataSet(const std::string& name) {
    std::shared_ptr<CDDWorkerDB> database;
    ignoreErrors([&] { database = OwnWorkerDB(); });
    if (!database || database->DataSetRole() != kOnlineDataSet)
        return;
    std::optional<DDVariable> variable;
    ignoreErrors(
        [&] { variable = ResolveMethodVariable(DDObjectRef(name, DDObjectKind::Variable)); });
    if (!variable)
        return;
    const auto manager =
        std::dynamic_pointer_cast<CDDSiStorManager>(database->SingleStorageManager());
    if (manager)
        manager->UploadVariableValue(variable->Definition(), variable->Value());
}

void CDDBuiltinLib::AddUnit(std::int32_t ID, double factor, double offset, const std::string& Name,
                            const std::string& Help) {
    // There is no ignoreErrors here, so an exception from the database reaches the caller.
    OwnWorkerDB()->AddUnit(CHartUnit(ID, factor, offset, Name, Help));
}

} // namespace lib
