/*
 * Writes the HART commands of the sample DD into a DDBuilder: number, name, operation, request and
 * reply items in transfer order, and response codes. addCommands is the entry point; it runs one
 * function per command group and then adds a command that depends on a variant flag. Small helpers
 * build the item and code lists that several commands share. Items refer to variables and arrays
 * by name, and DDBuilder::finish looks those names up, so the objects may be written before or
 * after the commands but must exist by then. Texts start with untagged English, followed by a
 * language tag and text for each translation.
 */
#include "devices/SamplePT7/SampleContent.h"

#include "devices/SamplePT7/DDBuilder.h"

namespace samplept7 {

using platform::hart::DDResponseCode;

namespace {

/// The identity reply of commands 0 and 11.
std::vector<ItemSpec> identityReply() {
    // The order is the order of the reply data, so an entry can't be moved or dropped without
    // shifting those after it. The masks 0xF8 and 0x07 split one byte between two variables: of
    // 0x2B, the bits 0x28 belong to hardware_revision and 0x03 to physical_signaling_code.
    return {constant(254),
            var("device_type"),
            var("request_preambles"),
            var("universal_revision"),
            var("transmitter_revision"),
            var("software_revision"),
            var("hardware_revision", 0xF8),
            var("physical_signaling_code", 0x07),
            var("device_flags"),
            var("device_id"),
            var("response_preambles"),
            var("max_num_device_variables"),
            var("config_change_counter"),
            var("extended_device_status"),
            var("manufacturer_id"),
            var("private_label_distributor"),
            var("device_profile")};
}

// Code 8 has no usual meaning that holds for every command, so it is spelled out here: a type 1
// warning for reads of measured values. Command 34 gives the same number another text and type 2.
DDResponseCode updateFailure() {
    return code(8, 1, "Warning: update failure|de|Warnung: Aktualisierungsfehler",
                "The sensor delivers no valid value|de|Der Sensor liefert keinen gültigen Wert");
}

// Yields codes 0 and 6, or 0, 6 and 8 with the update failure. Reads that can answer with success
// alone use usualCodes({}) instead.
std::vector<DDResponseCode> readCodes(bool withUpdateFailure = false) {
    auto codes = usualCodes({6});
    if (withUpdateFailure)
        codes.push_back(updateFailure());
    return codes;
}

/// Response codes of a write that echoes what it wrote.
std::vector<DDResponseCode> writeCodes(std::vector<std::int16_t> more = {}) {
    // `more` is the function's own copy, so it can be extended in place. Nothing removes
    // duplicates, so callers pass only codes outside this fixed set. Example: writeCodes({2, 29})
    // gives 0, 2, 29, 5, 6, 7, 16, 32, the 0 coming from usualCodes.
    more.insert(more.end(), {5, 6, 7, 16, 32});
    return usualCodes(more);
}

// Adds commands 0 to 22. Names must be new across all kinds of DD objects, not just among
// commands, because a second object under a taken name raises.
void addUniversalCommands(DDBuilder& b) {
    b.command(0, "read_unique_identifier", kRead)
        .label("Read unique identifier|de|Eindeutige Kennung lesen|fr|Lire l'identifiant unique")
        .transaction(0, {}, identityReply())
        .codes(usualCodes({}));
    // The unit stands before the value it applies to, here and in the other replies that carry
    // measured values.
    b.command(1, "read_pv", kRead)
        .label("Read primary variable|de|Primärvariable lesen|fr|Lire la variable primaire")
        .transaction(0, {}, {var("pressure_unit"), var("pressure_value")})
        .codes(readCodes(/*withUpdateFailure=*/true));
    b.command(2, "read_pv_current_and_percent_range", kRead)
        .label("Read loop current and percent of range|de|Strom und Prozent lesen")
        .transaction(0, {}, {var("loop_current"), var("percent_of_range")})
        .codes(readCodes(true));
    // Both temperatures share temperature_unit, so it is listed twice: the reply has a unit place
    // in front of each value, and leaving out the second would shift electronics_temperature and
    // the scaled pair.
    b.command(3, "read_dynamic_variables_and_pv_current", kRead)
        .label("Read dynamic variables and loop current|de|Dynamische Variablen lesen")
        .transaction(0, {},
                     {var("loop_current"), var("pressure_unit"), var("pressure_value"),
                      var("temperature_unit"), var("sensor_temperature"), var("temperature_unit"),
                      var("electronics_temperature"), var("scaled_unit"), var("scaled_value")})
        .codes(readCodes(true));
    // The codes of command 6 sit on its transactions, so that a lookup tries the transaction
    // before the command.
    b.command(6, "write_polling_address", kWrite)
        .label("Write polling address|de|Abfrageadresse schreiben|fr|Écrire l'adresse")
        .transaction(0, {var("polling_address")}, {var("polling_address")},
                     {code(2, 3, "Invalid poll address selection|de|Ungültige Abfrageadresse")})
        .transaction(1, {var("polling_address"), var("loop_current_mode")},
                     {var("polling_address"), var("loop_current_mode")},
                     {code(2, 3, "Invalid poll address selection|de|Ungültige Abfrageadresse"),
                      code(12, 3, "Invalid mode selection|de|Ungültige Modusauswahl")})
        .codes(writeCodes());
    // Reads back the two variables that transaction 1 of command 6 writes; transaction 0 of that
    // command sends the address alone.
    b.command(7, "read_loop_configuration", kRead)
        .label("Read loop configuration|de|Schleifenkonfiguration lesen")
        .transaction(0, {}, {var("polling_address"), var("loop_current_mode")})
        .codes(usualCodes({}));
    // Differs from command 0 in its request, which names the device by tag; the shared reply list
    // keeps the two answers identical.
    b.command(11, "read_unique_identifier_with_tag", kRead)
        .label("Read unique identifier with tag|de|Kennung mit Messstelle lesen")
        .transaction(0, {var("tag")}, identityReply())
        .codes(usualCodes({}));
    b.command(12, "read_message", kRead)
        .label("Read message|de|Nachricht lesen|fr|Lire le message")
        .transaction(0, {}, {var("message")})
        .codes(readCodes());
    b.command(13, "read_tag_descriptor_date", kRead)
        .label("Read tag, descriptor, date|de|Messstelle, Beschreibung, Datum lesen")
        .transaction(0, {}, {var("tag"), var("descriptor"), var("date")})
        .codes(readCodes());
    b.command(14, "read_pv_sensor_info", kRead)
        .label("Read sensor information|de|Sensorinformation lesen")
        .transaction(0, {},
                     {var("sensor_serial_number"), var("pressure_unit"), var("upper_sensor_limit"),
                      var("lower_sensor_limit"), var("minimum_span")})
        .codes(readCodes());
    // The constant holds the place between write_protect and analog_channel_flags; without it the
    // flags would be taken from the wrong position.
    b.command(15, "read_output_information", kRead)
        .label("Read output information|de|Ausgangsinformation lesen")
        .transaction(0, {},
                     {var("alarm_selection"), var("transfer_function"), var("pressure_unit"),
                      var("upper_range_value"), var("lower_range_value"), var("pv_damping"),
                      var("write_protect"), constant(250), var("analog_channel_flags")})
        .codes(readCodes());
    b.command(16, "read_final_assembly_number", kRead)
        .label("Read final assembly number|de|Endmontagenummer lesen")
        .transaction(0, {}, {var("final_assembly_number")})
        .codes(usualCodes({}));
    b.command(17, "write_message", kWrite)
        .label("Write message|de|Nachricht schreiben|fr|Écrire le message")
        .transaction(0, {var("message")}, {var("message")})
        .codes(writeCodes());
    // The three variables travel together, so changing one of them also sends the current values
    // of the other two. They should hold the device's values, as read by command 13, before a
    // single one is edited. Code 9 gets its own entry because its meaning depends on the command.
    b.command(18, "write_tag_descriptor_date", kWrite)
        .label("Write tag, descriptor, date|de|Messstelle, Beschreibung, Datum schreiben")
        .transaction(0, {var("tag"), var("descriptor"), var("date")},
                     {var("tag"), var("descriptor"), var("date")})
        .codes(writeCodes())
        .codes({code(9, 3, "Invalid date code detected|de|Ungültiges Datum")});
    b.command(19, "write_final_assembly_number", kWrite)
        .label("Write final assembly number|de|Endmontagenummer schreiben")
        .transaction(0, {var("final_assembly_number")}, {var("final_assembly_number")})
        .codes(writeCodes());
    // This name is written in camel case, unlike the others here. Lookup is by exact name, so the
    // spelling must match the variable's definition and command 22.
    b.command(20, "read_long_tag", kRead)
        .label("Read long tag|de|Langes Kennzeichen lesen|fr|Lire le repère long")
        .transaction(0, {}, {var("longTag")})
        .codes(usualCodes({}));
    b.command(22, "write_long_tag", kWrite)
        .label("Write long tag|de|Langes Kennzeichen schreiben|fr|Écrire le repère long")
        .transaction(0, {var("longTag")}, {var("longTag")})
        .codes(writeCodes());
}

// Adds commands 33 to 109. Several of them address a device variable through an index variable, so
// which variable an item means is settled when the command is computed, not here.
void addCommonPracticeCommands(DDBuilder& b) {
    {
        // Each slot's reply follows the device variable that the slot's code selects.
        std::vector<ItemSpec> request;
        std::vector<ItemSpec> reply;
        // Builds 4 request items and 12 reply items, three for each slot. Counting the response
        // code and device status that the builder puts in front, slot 0 takes reply places 3 to 5
        // and slot 3 takes places 12 to 14.
        for (int slot = 0; slot < 4; ++slot) {
            // Inside the loop this string hides the function `code`, so response codes have to be
            // built outside it.
            const auto code = "dv_code_slot" + std::to_string(slot);
            // INDEX marks the variable whose value selects the array element for this slot. The
            // reply repeats it as a plain variable, ahead of the unit and value that depend on it.
            request.push_back(index(code, /*alsoInfo=*/true));
            reply.push_back(var(code));
            // With dv_code_slot0 at 2, this item stands for device_variables[2].DIGITAL_UNITS. The
            // binding follows the index variable's current value at each computation, so the slot
            // codes must be set before the command is used.
            reply.push_back(element("device_variables", code, {"DIGITAL_UNITS"}));
            reply.push_back(element("device_variables", code, {"DIGITAL_VALUE"}));
        }
        b.command(33, "read_device_variables", kRead)
            .label("Read device variables|de|Gerätevariablen lesen|fr|Lire les variables")
            .transaction(0, std::move(request), std::move(reply))
            .codes(usualCodes({2, 6}))
            .codes({updateFailure()});
    }
    // Code 8 is a type 2 warning here: the device accepted the write but chose the nearest value
    // it supports. The damping shown afterwards should therefore come from the reply, not from
    // what was entered.
    b.command(34, "write_pv_damping_value", kWrite)
        .label("Write damping|de|Dämpfung schreiben|fr|Écrire l'amortissement")
        .transaction(0, {var("pv_damping")}, {var("pv_damping")})
        .codes(writeCodes({3, 4}))
        .codes({code(8, 2,
                     "Warning: set to nearest possible value|de|Warnung: auf nächsten "
                     "möglichen Wert gesetzt")});
    // The unit is sent with INFO because it only says in which unit the two range values are
    // given; command 44 is the one that writes the unit. The upper value comes before the lower
    // one in both directions, matching command 15.
    b.command(35, "write_pv_range_values", kWrite)
        .label("Write range values|de|Messbereich schreiben|fr|Écrire l'étendue")
        .transaction(0, {info("pressure_unit"), var("upper_range_value"), var("lower_range_value")},
                     {var("pressure_unit"), var("upper_range_value"), var("lower_range_value")})
        .codes(writeCodes({2, 29}))
        .codes({code(9, 3, "Lower range value too high|de|Messanfang zu hoch"),
                code(10, 3, "Lower range value too low|de|Messanfang zu niedrig"),
                code(11, 3, "Upper range value too high|de|Messende zu hoch"),
                code(12, 3, "Upper range value too low|de|Messende zu niedrig"),
                code(13, 3,
                     "Upper and lower range values out of limits|de|Messende und "
                     "Messanfang außerhalb der Grenzen"),
                code(14, 2, "Warning: span too small|de|Warnung: Messspanne zu klein")});
    // Codes shared by commands 36 and 37, which take the range value from the applied process.
    // Types tell the outcomes apart: 5 for a process value that is out of limits, 2 for a warning
    // about the span. `which` goes into the English help text only, so it must be an English
    // phrase.
    const auto appliedProcess = [](const char* which) {
        return std::vector<DDResponseCode>{
            code(9, 5, "Applied process too high|de|Anliegender Prozesswert zu hoch"),
            code(10, 5, "Applied process too low|de|Anliegender Prozesswert zu niedrig"),
            code(14, 2, "Warning: span too small|de|Warnung: Messspanne zu klein",
                 std::string("The new ") + which +
                     " gives a span below the minimum|de|Die "
                     "Messspanne liegt unter dem Minimum")};
    };
    // Request and reply are empty because the device uses the pressure applied at that moment; the
    // answer is just the response code and device status. Code 5 is left out, since there are no
    // data bytes that could be too few.
    b.command(36, "set_pv_upper_range_value", kCommand)
        .label("Set upper range value|de|Messende setzen|fr|Régler la valeur haute")
        .transaction(0, {}, {})
        .codes(usualCodes({6, 7, 16, 29, 32}))
        .codes(appliedProcess("upper range value"));
    b.command(37, "set_pv_lower_range_value", kCommand)
        .label("Set lower range value|de|Messanfang setzen|fr|Régler la valeur basse")
        .transaction(0, {}, {})
        .codes(usualCodes({6, 7, 16, 29, 32}))
        .codes(appliedProcess("lower range value"));
    // Lists its codes directly instead of through writeCodes, which would also add code 7. Code 11
    // has type 4, used here for errors that come from the loop current mode.
    b.command(40, "enter_exit_fixed_pv_current_mode", kWrite)
        .label("Enter/exit fixed current mode|de|Festen Strom ein/aus")
        .transaction(0, {var("fixed_current_value")}, {var("fixed_current_value")})
        .codes(usualCodes({3, 4, 5, 6, 16, 32}))
        .codes({code(11, 4, "Loop current signaling mode disabled|de|Stromsignalisierung aus")});
    b.command(41, "perform_self_test", kCommand)
        .label("Perform self test|de|Selbsttest ausführen|fr|Effectuer l'autotest")
        .transaction(0, {}, {})
        .codes(usualCodes({6, 16, 32}));
    b.command(42, "perform_device_reset", kCommand)
        .label("Perform device reset|de|Geräte-Reset|fr|Réinitialiser l'appareil")
        .transaction(0, {}, {})
        .codes(usualCodes({6, 16, 32}));
    // Also works on the applied pressure without sending data. Its process errors 9 and 10 are
    // written out because appliedProcess would add the span warning 14, and a zero adjustment
    // doesn't define a range.
    b.command(43, "set_pv_zero", kCommand)
        .label("Set PV zero|de|PV-Nullpunkt setzen|fr|Régler le zéro")
        .transaction(0, {}, {})
        .codes(usualCodes({6, 7, 16, 32}))
        .codes({code(9, 5, "Applied process too high|de|Anliegender Prozesswert zu hoch"),
                code(10, 5, "Applied process too low|de|Anliegender Prozesswert zu niedrig")});
    b.command(44, "write_pv_units", kWrite)
        .label("Write PV unit|de|PV-Einheit schreiben|fr|Écrire l'unité")
        .transaction(0, {var("pressure_unit")}, {var("pressure_unit")})
        .codes(writeCodes({2}));
    // Both trims send the same measured current and share their codes, so one loop writes them.
    // Each entry must deduce to the same tuple type (int and two C strings), otherwise the braced
    // list doesn't compile; the cast then narrows the number to the builder's 16-bit parameter.
    for (const auto& [number, name, label] :
         {std::tuple{45, "trim_loop_current_zero",
                     "Trim loop current zero|de|Strom-Nullpunkt "
                     "abgleichen"},
          std::tuple{46, "trim_loop_current_gain",
                     "Trim loop current gain|de|Strom-Verstärkung "
                     "abgleichen"}})
        b.command(static_cast<std::int16_t>(number), name, kWrite)
            .label(label)
            .transaction(0, {var("trim_measured_current")}, {var("trim_measured_current")})
            .codes(writeCodes({3, 4}))
            .codes({code(9, 4, "Incorrect loop current mode or value|de|Falscher Strommodus"),
                    code(11, 4,
                         "Loop current signaling mode disabled|de|Stromsignalisierung "
                         "aus")});
    // The flag no_cmd48 makes a test variant in which commandByNumber(48) finds nothing, so
    // MethodRun::responseCodeType answers -1 for its codes. The `if` governs the whole chained
    // statement, up to the last codes call.
    if (!b.hasFlag("no_cmd48"))
        b.command(48, "read_additional_transmitter_status", kRead)
            .label("Read additional device status|de|Zusätzlichen Status lesen")
            .transaction(0, {},
                         {var("device_specific_status_0"), var("device_specific_status_1"),
                          var("device_specific_status_2"), var("device_specific_status_3"),
                          var("device_specific_status_4"), var("device_specific_status_5"),
                          var("extended_device_status"), var("device_operating_mode"),
                          var("standardized_status_0"), var("standardized_status_1"),
                          var("analog_channel_saturated"), var("standardized_status_2"),
                          var("standardized_status_3"), var("analog_channel_fixed")})
            .codes(usualCodes({6}))
            .codes(
                {updateFailure(),
                 code(14, 1, "Warning: status bytes mismatch|de|Warnung: Statusbytes abweichend")});
    // The request carries the selector with INDEX, followed by the unit of the variable it
    // selects: with dv_units_slot at 1, that is device_variables[1].DIGITAL_UNITS. Code 2 belongs
    // to a bad selection, while a bad unit has its own code 12.
    b.command(53, "write_device_variable_units", kWrite)
        .label("Write device variable unit|de|Einheit der Gerätevariable schreiben")
        .transaction(
            0,
            {index("dv_units_slot"),
             element("device_variables", "dv_units_slot", {"DIGITAL_UNITS"})},
            {var("dv_units_slot"), element("device_variables", "dv_units_slot", {"DIGITAL_UNITS"})})
        .codes(writeCodes({2}))
        .codes({code(12, 3, "Invalid units code|de|Ungültiger Einheitencode")});
    {
        // Shortens the paths below, which share one array and one index variable. This array is
        // sensor_device_variables, not the device_variables of commands 33 and 53, so an index
        // valid there need not exist here.
        const auto s = [](std::vector<std::string> members) {
            return element("sensor_device_variables", "dv_info_code", std::move(members));
        };
        // Members are followed from left to right: with dv_info_code at 0, {"SENSOR",
        // "UPPER_LIMIT"} means sensor_device_variables[0].SENSOR.UPPER_LIMIT. A single name such
        // as DIGITAL_UNITS is reached directly on the element. The eleven items must stay in reply
        // order, even though SENSOR members and others alternate.
        b.command(54, "read_device_variable_information", kRead)
            .label("Read device variable information|de|Gerätevariablen-Information lesen")
            .transaction(0, {index("dv_info_code")},
                         {var("dv_info_code"), s({"SENSOR", "SERIAL"}), s({"DIGITAL_UNITS"}),
                          s({"SENSOR", "UPPER_LIMIT"}), s({"SENSOR", "LOWER_LIMIT"}),
                          s({"SENSOR", "DAMPING"}), s({"SENSOR", "MIN_SPAN"}),
                          s({"CLASSIFICATION"}), s({"FAMILY"}), s({"SENSOR", "ACQ_PERIOD"}),
                          s({"PROPERTIES"})})
            .codes(usualCodes({2, 6}));
    }
    // The rtc_set_ variables are separate from those that command 90 reads, so reading the clock
    // doesn't overwrite a date or time entered for setting. The two constants fill the end of both
    // request and reply and belong to no variable.
    b.command(89, "write_real_time_clock", kWrite)
        .label("Set real-time clock|de|Echtzeituhr stellen|fr|Régler l'horloge")
        .transaction(0,
                     {var("rtc_set_code"), var("rtc_set_date"), var("rtc_set_time"), constant(0),
                      constant(0)},
                     {var("rtc_set_code"), var("rtc_set_date"), var("rtc_set_time"), constant(0),
                      constant(0)})
        .codes(usualCodes({2, 5, 6, 16, 32}))
        .codes({code(9, 3, "Invalid date code detected|de|Ungültiges Datum")});
    b.command(90, "read_real_time_clock", kRead)
        .label("Read real-time clock|de|Echtzeituhr lesen|fr|Lire l'horloge")
        .transaction(0, {},
                     {var("rtc_date"), var("rtc_time_of_day"), var("rtc_date_last_set"),
                      var("rtc_time_last_set"), var("rtc_flags")})
        .codes(readCodes());
    // Reads the burst settings in one go, but they are written singly: burst_mode_select by
    // command 108 and burst_mode_control_code by command 109. A change to both therefore takes two
    // commands, and the first may succeed while the second fails.
    b.command(105, "read_burst_mode_configuration", kRead)
        .label("Read burst configuration|de|Burst-Konfiguration lesen")
        .transaction(0, {},
                     {var("burst_mode_control_code"), var("burst_mode_select"), var("burst_mode")})
        .codes(readCodes());
    b.command(108, "write_burst_mode_command_number", kWrite)
        .label("Write burst command|de|Burst-Befehl schreiben")
        .transaction(0, {var("burst_mode_select")}, {var("burst_mode_select")})
        .codes(writeCodes({2}));
    b.command(109, "burst_mode_control", kWrite)
        .label("Burst mode control|de|Burst-Steuerung|fr|Contrôle rafale")
        .transaction(0, {var("burst_mode_control_code")}, {var("burst_mode_control_code")})
        .codes(writeCodes({2}));
}

// Adds the commands from 130 upwards, whose data layouts are particular to this device.
void addDeviceSpecificCommands(DDBuilder& b) {
    // One list serves the read reply of command 130 and both directions of command 131, so their
    // layouts can't drift apart. It is a function because each transaction takes a vector of its
    // own.
    const auto scaling = [] {
        return std::vector<ItemSpec>{var("scaling_mode"), var("scaled_unit"), var("scaled_upper"),
                                     var("scaled_lower")};
    };
    b.command(130, "read_scaling_config", kRead)
        .label("Read scaling|de|Skalierung lesen|fr|Lire la mise à l'échelle")
        .transaction(0, {}, scaling())
        .codes(readCodes());
    b.command(131, "write_scaling_config", kWrite)
        .label("Write scaling|de|Skalierung schreiben|fr|Écrire la mise à l'échelle")
        .transaction(0, scaling(), scaling())
        .codes(writeCodes({2, 29}));
    // The index goes into the request because the device must know which line is wanted. The empty
    // member list means that the array element itself is the variable, with no collection in
    // between: display_line_index 1 selects display_lines[1].
    b.command(132, "read_display_line", kRead)
        .label("Read display line|de|Anzeigezeile lesen|fr|Lire la ligne d'affichage")
        .transaction(
            0, {index("display_line_index")},
            {var("display_line_index"), element("display_lines", "display_line_index", {})})
        .codes(usualCodes({2, 6}));
    b.command(133, "write_display_line", kWrite)
        .label("Write display line|de|Anzeigezeile schreiben|fr|Écrire la ligne d'affichage")
        .transaction(
            0, {index("display_line_index"), element("display_lines", "display_line_index", {})},
            {var("display_line_index"), element("display_lines", "display_line_index", {})})
        .codes(writeCodes({2}));
    // Mode and decimals share one byte, 0xF0 and 0x0F: in 0x23 the mode bits are 0x20 and the
    // decimals are 3. Keep the two items next to each other. Command 135 sends this same list, so
    // changing the mode also writes the current decimals, contrast and interval.
    const auto display = [] {
        return std::vector<ItemSpec>{var("display_mode", 0xF0), var("display_decimals", 0x0F),
                                     var("display_contrast"), var("display_update_interval")};
    };
    b.command(134, "read_display_settings", kRead)
        .label("Read display settings|de|Anzeigeeinstellungen lesen")
        .transaction(0, {}, display())
        .codes(readCodes());
    b.command(135, "write_display_settings", kWrite)
        .label("Write display settings|de|Anzeigeeinstellungen schreiben")
        .transaction(0, display(), display())
        .codes(writeCodes({3, 4}));
    b.command(136, "read_operating_statistics", kRead)
        .label("Read operating statistics|de|Betriebsstatistik lesen")
        .transaction(0, {},
                     {var("max_pressure_seen"), var("min_pressure_seen"),
                      var("overpressure_events"), var("power_cycles"), var("power_on_time"),
                      var("overpressure_duration")})
        .codes(readCodes());
    // The reply has no items of its own, so the access code isn't echoed as other written values
    // are; success shows only in the response code.
    b.command(137, "write_access_code", kWrite)
        .label("Write access code|de|Zugangscode schreiben|fr|Écrire le code d'accès")
        .transaction(0, {var("access_code")}, {})
        .codes(writeCodes());
    // Three masks share a 16-bit word, and together they cover it: 0xF000, 0x0F00 and 0x00FF. For
    // 0x2A05 the fill fluid has the bits 0x2000, the isolator material 0x0A00 and the module type
    // 0x05.
    b.command(140, "read_sensor_module_info", kRead)
        .label("Read sensor module|de|Sensormodul lesen|fr|Lire le module capteur")
        .transaction(0, {},
                     {var("sensor_fill_fluid", 0xF000), var("sensor_isolator_material", 0x0F00),
                      var("sensor_module_type", 0x00FF), var("sensor_cal_coefficient_a"),
                      var("temperature_offset"), var("calibration_date")})
        .codes(readCodes());
    // One command with three pages. Each transaction sends its page number as a constant and
    // expects it back as the first item, ahead of that page's variables. A new page needs a
    // transaction number and a constant that aren't in use; here both run from 0 to 2.
    b.command(150, "read_device_info_page", kRead)
        .label("Read device information page|de|Geräteinformationsseite lesen")
        .transaction(0, {constant(0)}, {constant(0), var("info_serial_number")})
        .transaction(1, {constant(1)}, {constant(1), var("info_order_code")})
        .transaction(2, {constant(2)},
                     {constant(2), var("info_production_date"), var("info_hw_build")})
        .codes(usualCodes({2}));
    b.command(160, "read_last_event", kRead)
        .label("Read last event|de|Letztes Ereignis lesen|fr|Lire le dernier événement")
        .transaction(0, {}, {var("last_event_code"), var("last_event_time")})
        .codes(readCodes());
    // Uses usualCodes because this write lists neither 16 nor 32, which writeCodes would add.
    b.command(161, "write_alarm_mask", kWrite)
        .label("Write alarm mask|de|Alarmmaske schreiben|fr|Écrire le masque d'alarme")
        .transaction(0, {var("alarm_mask_bits")}, {var("alarm_mask_bits")})
        .codes(usualCodes({5, 6, 7}));
    // Commands above 255 travel as command 31; the codec adds the 2-byte number itself.
    b.command(512, "read_country_code", kRead)
        .label("Read country code|de|Ländercode lesen|fr|Lire le code pays")
        .transaction(0, {}, {var("country_code"), var("si_units_only")})
        .codes(readCodes());
    // Country code and SI restriction are written as a pair, in the order command 512 reads them,
    // so changing one sends the current value of the other as well.
    b.command(513, "write_country_code", kWrite)
        .label("Write country code|de|Ländercode schreiben|fr|Écrire le code pays")
        .transaction(0, {var("country_code"), var("si_units_only")},
                     {var("country_code"), var("si_units_only")})
        .codes(writeCodes({2}));
}

} // namespace

// Call once for each DDContent, before finish: a second call would meet names already taken and
// raise. The order of the groups sets the order in the command table, but lookups by name or
// number don't depend on it, since no number is used twice.
void addCommands(DDBuilder& b) {
    addUniversalCommands(b);
    addCommonPracticeCommands(b);
    addDeviceSpecificCommands(b);
    // Without this flag the DD has no command 38 of its own. With it, a counter of 17 is sent if
    // 17 was the last value read; code 9 reports that the device's counter no longer matches.
    if (b.hasFlag(kOverrideHost))
        // The DD's own command 38: it sends the change counter it last read, so that the device
        // clears the flag only for the change the user saw.
        b.command(38, "reset_configuration_change_flag", kCommand)
            .label("Reset configuration changed flag|de|Konfigurationsänderung zurücksetzen")
            .transaction(0, {var("config_change_counter")}, {var("config_change_counter")})
            .codes(usualCodes({5, 6, 16, 32}))
            .codes({code(9, 3, "Configuration change counter mismatch|de|Zähler passt nicht")});
}

} // namespace samplept7
