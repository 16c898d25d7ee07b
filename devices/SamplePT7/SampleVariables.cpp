/*
 * Declares the variables of the device description: each chain starting with b.variable gives a
 * name, a type and a size, and the calls after it add labels, access, units, ranges and defaults.
 * addVariables runs six helpers over one DDBuilder. Most of this is fixed data, but the callbacks
 * given to validWhen and compute read other variables through a ComputeScope whenever they are
 * evaluated. Variables, arrays and actions refer to each other by string, so a rename has to reach
 * SampleRelations.cpp as well. Builder flags add or leave out some variables in the last helper.
 */
#include "devices/SamplePT7/SampleContent.h"

#include "devices/SamplePT7/ComputeScope.h"
#include "devices/SamplePT7/DDBuilder.h"
#include "devices/SamplePT7/SampleUnits.h"

namespace samplept7 {

using platform::com::Variant;
using platform::hart::DDVariable;
using namespace platform::hart; // the type codes ddvT...

namespace {

// A null Variant given as a range bound leaves that end open: hardware_revision uses it to accept
// 1 and upwards.
const Variant kOpen = Variant::null();

// Validity test shared by the scaled value, its unit and its range. Any non-zero mode counts as
// on, so a further mode added to scaling_mode would switch these variables on without a change
// here.
bool scalingOn(ComputeScope& s) {
    return s.intValue("scaling_mode") != 0;
}
// Compares with 1 and not with "non-zero", so a code outside the enumeration of loop_current_mode
// counts as disabled. It decides whether fixed_current_value is valid.
bool loopCurrentEnabled(ComputeScope& s) {
    return s.intValue("loop_current_mode") == 1;
}

// These codes must also have a row in sampleUnits(). inSampleUnit returns its input unchanged for
// a code it does not find, so a unit added only here would leave the 2000 kPa default limit at
// 2000 in the new unit.
std::vector<EnumEntry> pressureUnits() {
    return {{1, "inH2O (68 °F)|de|inH2O (20 °C)"},
            {6, "psi"},
            {7, "bar"},
            {8, "mbar"},
            {11, "Pa"},
            {12, "kPa"},
            {237, "MPa"}};
}

// sampleUnits() has a row for these codes too, with the offset added before the factor is applied:
// 20 °C in °F is (20 + 17.777778) × 1.8, about 68.
std::vector<EnumEntry> temperatureUnits() {
    return {{32, "°C"}, {33, "°F"}, {35, "K"}};
}

// The choices for the two display line variables. The codes repeat the keys of the
// device_variables array in SampleRelations.cpp, so a device variable added there has to be added
// here before it can be picked for the display.
std::vector<EnumEntry> deviceVariableCodes() {
    return {{0, "PV|de|PV"},
            {1, "SV|de|SV"},
            {2, "TV|de|TV"},
            {3, "QV|de|QV"},
            {244, "Percent of range|de|Prozent vom Messbereich|fr|Pourcentage de l'étendue"},
            {245, "Loop current|de|Schleifenstrom|fr|Courant de boucle"}};
}

// Everything declared here is read-only. The entries marked dynamic can change while the device
// runs and have to be read again, while the identity values mostly carry defaults, so that a data
// set that has never been read still describes this device model.
void addStatusAndIdentity(DDBuilder& b) {
    // The codes have gaps, for example 15 and 17 to 28, and a code without an entry has no text.
    // In HART the meaning of several codes depends on the command that returned them, which is why
    // 9 to 13 carry only general texts.
    b.variable("response_code", ddvTEnumerated, 1)
        .label("Response code|de|Antwortcode|fr|Code de réponse")
        .dynamic()
        .readOnly()
        .enumeration({{0, "Success|de|Erfolg|fr|Succès"},
                      {1, "Undefined|de|Undefiniert|fr|Non défini"},
                      {2, "Invalid selection|de|Ungültige Auswahl|fr|Sélection invalide"},
                      {3, "Passed parameter too large|de|Parameter zu groß"},
                      {4, "Passed parameter too small|de|Parameter zu klein"},
                      {5, "Too few data bytes received|de|Zu wenige Datenbytes"},
                      {6, "Device-specific command error|de|Gerätespezifischer Fehler"},
                      {7, "In write protect mode|de|Schreibgeschützt|fr|Protégé en écriture"},
                      {8, "Warning|de|Warnung|fr|Avertissement"},
                      {9, "Command-specific error 9|de|Befehlsspezifischer Fehler 9"},
                      {10, "Command-specific error 10|de|Befehlsspezifischer Fehler 10"},
                      {11, "Command-specific error 11|de|Befehlsspezifischer Fehler 11"},
                      {12, "Command-specific error 12|de|Befehlsspezifischer Fehler 12"},
                      {13, "Command-specific error 13|de|Befehlsspezifischer Fehler 13"},
                      {14, "Warning|de|Warnung|fr|Avertissement"},
                      {16, "Access restricted|de|Zugriff eingeschränkt|fr|Accès restreint"},
                      {29, "Invalid span|de|Ungültige Messspanne|fr|Étendue invalide"},
                      {32, "Busy|de|Beschäftigt|fr|Occupé"},
                      {64, "Command not implemented|de|Befehl nicht implementiert"}});
    // The masks can be combined, and the eight entries cover the whole byte. A value of 0x48 is
    // 0x40 + 0x08 and reads as both "Configuration changed" and "Loop current fixed".
    b.variable("device_status", ddvTBitEnumerated, 1)
        .label("Device status|de|Gerätestatus|fr|État de l'appareil")
        .dynamic()
        .readOnly()
        .bits(
            {{0x01, "PV out of limits|de|PV außerhalb der Grenzen", {{10, 9}}},
             {0x02, "Non-primary variable out of limits|de|Nicht-PV außerhalb der Grenzen", {{8}}},
             {0x04, "Loop current saturated|de|Schleifenstrom gesättigt", {{7}}},
             {0x08, "Loop current fixed|de|Schleifenstrom fest", {{6}}},
             {0x10, "More status available|de|Weitere Statusinformationen", {{13}}},
             {0x20, "Cold start|de|Kaltstart", {{}}},
             {0x40, "Configuration changed|de|Konfiguration geändert", {{3}}},
             {0x80,
              "Device malfunction|de|Gerätefehler|fr|Défaillance de l'appareil",
              {{0}},
              {"Check sensor connection|de|Sensoranschluss prüfen",
               "Contact service|de|Service kontaktieren"}}});
    // The code needs both bytes, since one byte ends at 255. The default equals the only entry, so
    // it always has a text.
    b.variable("device_type", ddvTEnumerated, 2)
        .label("Device type|de|Gerätetyp|fr|Type d'appareil")
        .readOnly()
        .enumeration({{58279, "TPX-700"}})
        .defaultValue(58279);
    b.variable("request_preambles", ddvTUnsigned, 1)
        .label("Request preambles|de|Anfrage-Präambeln|fr|Préambules de requête")
        .readOnly()
        .defaultValue(5);
    // Equal bounds leave one acceptable value. The default also matters to longTag, which asks for
    // a revision of at least 6: with 7 it is valid before anything has been read.
    b.variable("universal_revision", ddvTUnsigned, 1)
        .label("Universal revision|de|Universal-Revision|fr|Révision universelle")
        .readOnly()
        .range(7, 7)
        .defaultValue(7);
    // Pinned to one value in the same way as the universal revision. Supporting another device
    // revision means changing both the range and the default, or the default falls outside its own
    // range.
    b.variable("transmitter_revision", ddvTUnsigned, 1)
        .label("Device revision|de|Geräterevision|fr|Révision de l'appareil")
        .readOnly()
        .range(3, 3)
        .defaultValue(3);
    b.variable("software_revision", ddvTUnsigned, 1)
        .label("Software revision|de|Software-Revision|fr|Révision du logiciel")
        .readOnly()
        .defaultValue(12);
    b.variable("hardware_revision", ddvTUnsigned, 1)
        .label("Hardware revision|de|Hardware-Revision|fr|Révision du matériel")
        .readOnly()
        .range(1, kOpen)
        .defaultValue(2);
    b.variable("physical_signaling_code", ddvTEnumerated, 1)
        .label("Physical signaling|de|Physikalische Signalisierung|fr|Signalisation physique")
        .readOnly()
        .enumeration({{0, "Bell 202 current|de|Bell 202 Strom"},
                      {1, "Bell 202 voltage|de|Bell 202 Spannung"},
                      {2, "RS-485"},
                      {3, "RS-232"},
                      {6, "Special|de|Speziell|fr|Spécial"}})
        .defaultValue(0);
    // Entries are matched by mask and not by position: 0x10 and 0x20 have none, so the list cannot
    // be numbered through from its order.
    b.variable("device_flags", ddvTBitEnumerated, 1)
        .label("Device flags|de|Geräte-Flags|fr|Drapeaux de l'appareil")
        .readOnly()
        .bits({{0x01, "Multi-sensor device|de|Multisensorgerät"},
               {0x02, "EEPROM control|de|EEPROM-Steuerung"},
               {0x04, "Protocol bridge device|de|Protokollbrücke"},
               {0x08, "IEEE 802.15.4 DSSS"},
               {0x40, "C8PSK capable|de|C8PSK-fähig"},
               {0x80, "C8PSK in multi-drop only|de|C8PSK nur im Multidrop"}})
        .defaultValue(0);
    b.variable("device_id", ddvTUnsigned, 3)
        .label("Device ID|de|Geräte-ID|fr|ID de l'appareil")
        .readOnly()
        .defaultValue(0);
    b.variable("response_preambles", ddvTUnsigned, 1)
        .label("Response preambles|de|Antwort-Präambeln|fr|Préambules de réponse")
        .readOnly()
        .defaultValue(5);
    b.variable("max_num_device_variables", ddvTUnsigned, 1)
        .label("Max. device variables|de|Max. Gerätevariablen|fr|Variables max.")
        .readOnly()
        .defaultValue(4);
    b.variable("config_change_counter", ddvTUnsigned, 2)
        .label("Configuration change counter|de|Konfigurationsänderungszähler|fr|Compteur de "
               "modifications")
        .dynamic()
        .readOnly()
        .defaultValue(0);
    b.variable("extended_device_status", ddvTBitEnumerated, 1)
        .label("Extended device status|de|Erweiterter Gerätestatus|fr|État étendu")
        .dynamic()
        .readOnly()
        .bits({{0x01, "Maintenance required|de|Wartung erforderlich", {{3}}},
               {0x02, "Device variable alert|de|Gerätevariablen-Alarm", {{8}}},
               {0x04, "Critical power failure|de|Kritischer Spannungsausfall", {{4}}},
               {0x08, "Failure|de|Ausfall|fr|Défaillance", {{0}}},
               {0x10, "Out of limits|de|Außerhalb der Grenzwerte", {{9}}},
               {0x20, "Function check|de|Funktionskontrolle", {{6}}}})
        .defaultValue(0);
    // Both variables share type, enumeration and default; only the label differs. The name is
    // wrapped in std::string for the comparison because == on two const char pointers would
    // compare addresses and not text.
    for (const auto* name : {"manufacturer_id", "private_label_distributor"})
        b.variable(name, ddvTEnumerated, 2)
            .label(std::string(name) == "manufacturer_id"
                       ? "Manufacturer|de|Hersteller|fr|Fabricant"
                       : "Distributor|de|Vertreiber|fr|Distributeur")
            .readOnly()
            .enumeration({{24819, "Tarvik Instruments"}})
            .defaultValue(24819);
    b.variable("device_profile", ddvTEnumerated, 1)
        .label("Device profile|de|Geräteprofil|fr|Profil de l'appareil")
        .readOnly()
        .enumeration({{1, "HART process automation device|de|HART-Prozessautomatisierungsgerät"}})
        .defaultValue(1);

    // The position in the outer list becomes the number in the variable's name. Inserting a list
    // in the middle would therefore renumber the ones after it, and the empty lists hold the
    // places of status bytes 2 to 5.
    const std::vector<std::vector<BitEntry>> specificBits = {
        {{0x01, "Sensor failure|de|Sensorausfall|fr|Défaillance du capteur", {{0}}},
         {0x02, "Sensor overpressure|de|Sensor-Überdruck", {{5}}},
         {0x04, "Electronics temperature out of range|de|Elektroniktemperatur außerhalb", {{9}}},
         {0x08, "Non-volatile memory error|de|Fehler im nichtflüchtigen Speicher", {{1}}},
         {0x10, "Self test failed|de|Selbsttest fehlgeschlagen", {{2}}},
         {0x20, "Zero trim out of tolerance|de|Nullpunktabgleich außerhalb der Toleranz"},
         {0x40, "Configuration not saved|de|Konfiguration nicht gespeichert", {{15}}},
         {0x80, "Simulation active|de|Simulation aktiv", {{11}}}},
        {{0x01, "Supply voltage low|de|Versorgungsspannung niedrig", {{4}}},
         {0x02, "Display failure|de|Anzeigefehler", {{14}}},
         {0x04, "Loop current read-back mismatch|de|Rücklesefehler Schleifenstrom", {{7}}}},
        {},
        {},
        {},
        {}};
    // Yields device_specific_status_0 to device_specific_status_5. An empty list still gives a
    // variable, one without described bits, so removing such a list removes its variable.
    for (std::size_t i = 0; i < specificBits.size(); ++i) {
        // Has to be a std::string, since the names and labels below join it to string literals
        // with +, which two literals alone do not allow.
        const auto n = std::to_string(i);
        b.variable("device_specific_status_" + n, ddvTBitEnumerated, 1)
            .label("Device-specific status " + n + "|de|Gerätespezifischer Status " + n +
                   "|fr|État spécifique " + n)
            .dynamic()
            .readOnly()
            .bits(specificBits[i]);
    }
    b.variable("device_operating_mode", ddvTEnumerated, 1)
        .label("Operating mode|de|Betriebsart|fr|Mode de fonctionnement")
        .dynamic()
        .readOnly()
        .enumeration({{0, "Normal"}})
        .defaultValue(0);
    // Unlike the device-specific bytes, these are listed with their full names, because two of
    // them do not follow the numbered pattern.
    const std::vector<std::pair<std::string, std::vector<BitEntry>>> standardized = {
        {"standardized_status_0",
         {{0x01, "Simulation active|de|Simulation aktiv", {{11}}},
          {0x02, "Non-volatile memory defect|de|Nichtflüchtiger Speicher defekt", {{1}}},
          {0x04, "Volatile memory defect|de|Flüchtiger Speicher defekt", {{1}}},
          {0x08, "Watchdog reset executed|de|Watchdog-Reset ausgeführt", {{5}}},
          {0x10, "Power supply out of range|de|Versorgung außerhalb des Bereichs", {{4}}},
          {0x20, "Environmental conditions out of range|de|Umgebung außerhalb", {{9}}},
          {0x40, "Electronic defect|de|Elektronikdefekt", {{0}}},
          {0x80, "Device configuration locked|de|Gerätekonfiguration gesperrt", {{}}}}},
        {"standardized_status_1",
         {{0x01, "Status simulation active|de|Statussimulation aktiv", {{}}},
          {0x02, "Discrete variable simulation active|de|Diskrete Simulation aktiv", {{}}},
          {0x04, "Event notification overflow|de|Ereignisüberlauf", {{}}}}},
        {"standardized_status_2",
         {{0x01, "Sub-device list changed|de|Subgeräteliste geändert", {{}}},
          {0x02, "Duplicate master detected|de|Doppelter Master erkannt", {{}}}}},
        {"standardized_status_3", {{0x01, "Capacity denied|de|Kapazität verweigert", {{}}}}},
        {"analog_channel_saturated",
         {{0x01, "Analog channel 1 saturated|de|Analogkanal 1 gesättigt", {{7}}}}},
        {"analog_channel_fixed", {{0x01, "Analog channel 1 fixed|de|Analogkanal 1 fest", {{6}}}}},
    };
    // The label is derived from the name. The two analog names have fixed texts, and any other
    // name falls to the last branch, which takes its final character: "standardized_status_2"
    // becomes "Standardized status 2". A two-digit number would lose its first digit this way.
    for (const auto& [name, entries] : standardized)
        b.variable(name, ddvTBitEnumerated, 1)
            .label(name == "analog_channel_saturated" ? "Analog channel saturated|de|Analogkanal "
                                                        "gesättigt|fr|Canal analogique saturé"
                   : name == "analog_channel_fixed"
                       ? "Analog channel fixed|de|Analogkanal fest|fr|Canal analogique fixe"
                       : "Standardized status " + name.substr(name.size() - 1) +
                             "|de|Standardisierter Status " + name.substr(name.size() - 1) +
                             "|fr|État standardisé " + name.substr(name.size() - 1))
            .dynamic()
            .readOnly()
            .bits(entries);
}

void addTagsAndAddress(DDBuilder& b) {
    // For packed ASCII the size counts characters and not bytes: HART packs four characters into
    // three bytes, so these 8 take 6 bytes on the wire, the 16 of the descriptor take 12 and the
    // 32 of the message take 24. The packed set has no lowercase letters.
    b.variable("tag", ddvTPackedAscii, 8)
        .label("Tag|de|Messstellenkennzeichen|fr|Repère")
        .help("Short tag of the device|de|Kurzes Messstellenkennzeichen|fr|Repère court")
        .defaultValue(std::string());
    // Plain ASCII, so its 32 characters take 32 bytes. HART has the long tag from revision 6 on:
    // with universal_revision at 5 the variable is not valid, with the default of 7 it is.
    b.variable("longTag", ddvTAscii, 32)
        .label("Long tag|de|Langes Kennzeichen|fr|Repère long")
        .defaultValue(std::string())
        .validWhen([](ComputeScope& s) { return s.intValue("universal_revision") >= 6; });
    b.variable("descriptor", ddvTPackedAscii, 16)
        .label("Descriptor|de|Beschreibung|fr|Descripteur")
        .defaultValue(std::string());
    b.variable("message", ddvTPackedAscii, 32)
        .label("Message|de|Nachricht|fr|Message")
        .defaultValue(std::string());
    // A HART date packs day, month and year minus 1900 into one byte each. The default is such a
    // packed number and not a count of days, so a new one has to be put together byte by byte.
    b.variable("date", ddvTDate, 3).label("Date|de|Datum|fr|Date").defaultValue(65916);
    b.variable("final_assembly_number", ddvTUnsigned, 3)
        .label("Final assembly number|de|Endmontagenummer|fr|Numéro d'assemblage final")
        .defaultValue(0);
    // The byte could hold up to 255, so the range is what keeps the address within 0 to 63. A
    // change also refreshes loop_current_mode through rr_poll_address.
    b.variable("polling_address", ddvTUnsigned, 1)
        .label("Polling address|de|Abfrageadresse|fr|Adresse d'interrogation")
        .range(0, 63)
        .defaultValue(0);
    // The default of 1 satisfies loopCurrentEnabled, so fixed_current_value is valid in a new data
    // set until this is set to 0.
    b.variable("loop_current_mode", ddvTEnumerated, 1)
        .label("Loop current mode|de|Schleifenstrommodus|fr|Mode courant de boucle")
        .enumeration(
            {{0, "Disabled|de|Deaktiviert|fr|Désactivé"}, {1, "Enabled|de|Aktiviert|fr|Activé"}})
        .defaultValue(1);
    // The range of letters is not limited by the type: two ASCII characters are all it asks for.
    // Further checking is left to the check_country_code action, which is run before a write.
    b.variable("country_code", ddvTAscii, 2)
        .label("Country code|de|Ländercode|fr|Code pays")
        .preWriteActions({"check_country_code"})
        .defaultValue(std::string("DE"));
    b.variable("si_units_only", ddvTEnumerated, 1)
        .label("SI units only|de|Nur SI-Einheiten|fr|Unités SI uniquement")
        .enumeration({{0, "No|de|Nein|fr|Non"}, {1, "Yes|de|Ja|fr|Oui"}})
        .defaultValue(0);
    // Write-only, so the value cannot be read back from the device to compare it with what was
    // entered.
    b.variable("access_code", ddvTPassword, 8)
        .label("Access code|de|Zugangscode|fr|Code d'accès")
        .writeOnly()
        .defaultValue(std::string());
}

// The measured values. They are dynamic and read-only and are given no default, unlike the range
// values and settings further down, since no figure could stand in for a measurement that has not
// been taken.
void addProcessVariables(DDBuilder& b) {
    // The range reaches beyond the 4 to 20 mA of the measuring span, because a loop current also
    // leaves it when the output is saturated or signals an alarm. The format is printf-style: 12.5
    // is shown as 12.500.
    b.variable("loop_current", ddvTFloat, 4)
        .label("Loop current|de|Schleifenstrom|fr|Courant de boucle")
        .dynamic()
        .readOnly()
        .constantUnit("mA")
        .range(3.5f, 23.0f)
        .format("7.3f");
    b.variable("percent_of_range", ddvTFloat, 4)
        .label("Percent of range|de|Prozent vom Messbereich|fr|Pourcentage de l'étendue")
        .dynamic()
        .readOnly()
        .constantUnit("%")
        .format("6.2f");
    // The unit text comes from whichever code pressure_unit holds. The ur_pressure relation in
    // SampleRelations.cpp states the same pairing from the unit's side, so a change of unit
    // variable has to be made in both places.
    b.variable("pressure_value", ddvTFloat, 4)
        .label("Pressure|de|Druck|fr|Pression|it|Pressione|es|Presión")
        .dynamic()
        .readOnly()
        .unitVariable("pressure_unit")
        .format("9.3f");
    b.variable("sensor_temperature", ddvTFloat, 4)
        .label("Sensor temperature|de|Sensortemperatur|fr|Température du capteur|es|Temperatura "
               "del sensor")
        .dynamic()
        .readOnly()
        .unitVariable("temperature_unit")
        .format("6.2f");
    b.variable("electronics_temperature", ddvTFloat, 4)
        .label("Electronics temperature|de|Elektroniktemperatur|fr|Température de "
               "l'électronique|es|Temperatura de la electrónica")
        .dynamic()
        .readOnly()
        .unitVariable("temperature_unit")
        .format("6.2f");
    // Not valid while scaling is off, although scaledDependants in SampleRelations.cpp names it in
    // both modes.
    b.variable("scaled_value", ddvTFloat, 4)
        .label("Scaled value|de|Skalierter Wert|fr|Valeur mise à l'échelle|es|Valor escalado")
        .dynamic()
        .readOnly()
        .unitVariable("scaled_unit")
        .format("9.3f")
        .validWhen(scalingOn);
}

void addRangeAndSensor(DDBuilder& b) {
    // The default is kPa, the base unit of sampleUnits(). The default range values and sensor
    // limits below are figures in kPa, so they fit together in a new data set without any
    // conversion.
    b.variable("pressure_unit", ddvTEnumerated, 1)
        .label("Pressure unit|de|Druckeinheit|fr|Unité de pression")
        .enumeration(pressureUnits())
        .defaultValue(12);
    b.variable("temperature_unit", ddvTEnumerated, 1)
        .label("Temperature unit|de|Temperatureinheit|fr|Unité de température")
        .enumeration(temperatureUnits())
        .defaultValue(32);
    // The range values must lie within the sensor limits, which follow the same unit. A limit
    // is the limit's value as the data set holds it, at its precision: a range value that equals
    // it equals the bound. While a limit holds no value (a new offline data set) its default
    // holds: the factory figure in kPa, taken into the unit the range values are in now.
    const auto sensorLimit = [](ComputeScope& s, const char* name) {
        // Anything held that is not a number is treated like no value and leads to the default
        // below. A held number is used as it is, because it is already in the current unit:
        // converting a held 20 bar once more would give 0.2.
        if (auto held = s.heldValue(name); held && held->isNumberType())
            return std::move(*held);
        // With pressure_unit at 7 (bar) the default upper limit becomes 2000 × 0.01 = 20 and the
        // lower one -100 × 0.01 = -1. With kPa the factor is 1 and both stay as they are.
        return Variant(inSampleUnit(s.doubleValue(name), s.intValue("pressure_unit")));
    };
    // sensorLimit is captured by value because this callback is evaluated after addRangeAndSensor
    // has returned; a reference to the local lambda would dangle by then. Both range variables
    // share the callback, so their bounds cannot drift apart.
    const auto withinSensorLimits = [sensorLimit](ComputeScope& s, DDVariable& v) {
        // One read after the other: reading a limit may fetch both from the device, so the order
        // must not be left to the compiler.
        auto lower = sensorLimit(s, "lower_sensor_limit");
        auto upper = sensorLimit(s, "upper_sensor_limit");
        // Ranges add up, as the two calls on fixed_current_value show, and this callback can run
        // more than once. Without clearing, the kPa range of -100 to 2000 would remain after a
        // switch to bar and still admit 1500 bar.
        v.TypeInfo().ClearRanges();
        v.TypeInfo().AddRange(std::move(lower), std::move(upper));
    };
    // No fixed range is given, since the bounds come from withinSensorLimits. The actions are
    // referred to by name only and run at different moments: before an edit, before a write and
    // after a read. The default, less that of lower_range_value, has to match the default of
    // range_span, 1000 - 0 = 1000.
    b.variable("upper_range_value", ddvTFloat, 4)
        .label("Upper range value|de|Messende|fr|Valeur haute de l'étendue")
        .help("Pressure at 20 mA|de|Druck bei 20 mA|fr|Pression à 20 mA")
        .unitVariable("pressure_unit")
        .format("9.3f")
        .defaultValue(1000.0f)
        .compute(withinSensorLimits)
        .preEditActions({"warn_loop_manual"})
        .preWriteActions({"check_range_order"})
        .postReadActions({"compute_range_span"});
    // The sensor limits test each range value on its own. A lower value of 1500 with an upper
    // value of 1000 passes them, as both lie within -100 to 2000, so the order of the two is not
    // covered by the range. The same actions are attached to both variables because either one
    // changes the span.
    b.variable("lower_range_value", ddvTFloat, 4)
        .label("Lower range value|de|Messanfang|fr|Valeur basse de l'étendue")
        .help("Pressure at 4 mA|de|Druck bei 4 mA|fr|Pression à 4 mA")
        .unitVariable("pressure_unit")
        .format("9.3f")
        .defaultValue(0.0f)
        .compute(withinSensorLimits)
        .preEditActions({"warn_loop_manual"})
        .preWriteActions({"check_range_order"})
        .postReadActions({"compute_range_span"});
    // The label and help use the older language marks, three digits followed directly by the text:
    // |049 for German and |033 for French. Elsewhere the marks are letters between two bars.
    // Mixing up the forms would make the digits or letters part of the text.
    b.variable("pv_damping", ddvTFloat, 4)
        .label("Damping|049Dämpfung|033Amortissement")
        .help("PV damping time constant|049Dämpfungszeitkonstante|033Constante d'amortissement")
        .constantUnit("s")
        .range(0.0f, 32.0f)
        .format("5.1f")
        .defaultValue(0.4f)
        .postEditActions({"round_damping"});
    b.variable("transfer_function", ddvTEnumerated, 1)
        .label("Transfer function|de|Übertragungsfunktion|fr|Fonction de transfert")
        .readOnly()
        .enumeration({{0, "Linear|de|Linear|fr|Linéaire"},
                      {1, "Square root|de|Radizierend|fr|Racine carrée"}})
        .defaultValue(0);
    // 250 and 251 are the codes HART tables reserve for "not used" and "none", which is why they
    // stand far from the others and appear again in write_protect.
    b.variable("alarm_selection", ddvTEnumerated, 1)
        .label("Alarm selection|de|Alarmauswahl|fr|Sélection d'alarme")
        .readOnly()
        .enumeration({{0, "High|de|Hoch|fr|Haut"},
                      {1, "Low|de|Niedrig|fr|Bas"},
                      {239, "Hold last output value|de|Letzten Wert halten"},
                      {250, "Not used|de|Nicht verwendet|fr|Non utilisé"},
                      {251, "None|de|Keine|fr|Aucune"}})
        .defaultValue(0);
    b.variable("write_protect", ddvTEnumerated, 1)
        .label("Write protect|de|Schreibschutz|fr|Protection en écriture")
        .readOnly()
        .enumeration({{0, "Not write protected|de|Nicht schreibgeschützt"},
                      {1, "Write protected|de|Schreibgeschützt|fr|Protégé en écriture"},
                      {250, "Not used|de|Nicht verwendet|fr|Non utilisé"},
                      {251, "None|de|Keine|fr|Aucune"}})
        .defaultValue(0);
    b.variable("analog_channel_flags", ddvTBitEnumerated, 1)
        .label("Analog channel flags|de|Analogkanal-Flags|fr|Drapeaux du canal analogique")
        .readOnly()
        .bits({{0x01, "Analog channel is an input|de|Analogkanal ist ein Eingang"}})
        .defaultValue(0);
    // The two ranges are alternatives: exactly 0, or 3.5 to 23 mA, so 2 mA is refused. In HART,
    // asking for a fixed current of 0 ends the fixed current mode, and the first range exists to
    // let that value through. It is local, an argument for a command and not a setting stored in
    // the device.
    b.variable("fixed_current_value", ddvTFloat, 4)
        .label("Fixed current|de|Fester Strom|fr|Courant fixe")
        .local()
        .constantUnit("mA")
        .range(0.0f, 0.0f)
        .range(3.5f, 23.0f)
        .format("7.3f")
        .defaultValue(0.0f)
        .validWhen(loopCurrentEnabled);
    // The range is wider than that of the fixed current, 3 to 24 against 3.5 to 23 mA, leaving
    // room for a reading that deviates from the current that was asked for.
    b.variable("trim_measured_current", ddvTFloat, 4)
        .label("Measured current|de|Gemessener Strom|fr|Courant mesuré")
        .local()
        .constantUnit("mA")
        .range(3.0f, 24.0f)
        .defaultValue(4.0f);
    // The fallbacks are in kPa regardless of the chosen unit, and sensorLimit above counts on that
    // when it converts them. Entering one in another unit would shift the bounds of both range
    // values.
    const struct {
        const char* name;
        const char* label;
        float fallback;
    } limits[] = {
        {"upper_sensor_limit", "Upper sensor limit|de|Obere Sensorgrenze|fr|Limite haute capteur",
         2000.0f},
        {"lower_sensor_limit", "Lower sensor limit|de|Untere Sensorgrenze|fr|Limite basse capteur",
         -100.0f},
        {"minimum_span", "Minimum span|de|Minimale Spanne|fr|Étendue minimale", 20.0f},
    };
    // The upper and lower limits declared here are what withinSensorLimits reads by name, so these
    // two names must match the strings used there. minimum_span takes no part in that check.
    for (const auto& limit : limits)
        b.variable(limit.name, ddvTFloat, 4)
            .label(limit.label)
            .readOnly()
            .unitVariable("pressure_unit")
            .format("9.3f")
            .defaultValue(limit.fallback);
    b.variable("sensor_serial_number", ddvTUnsigned, 3)
        .label("Sensor serial number|de|Sensor-Seriennummer|fr|Numéro de série du capteur")
        .readOnly();
    // These have no fallback column and so no default. Unlike the pressure limits, no other
    // variable's range is computed from them here, so they can stay without a value until they are
    // read.
    const struct {
        const char* name;
        const char* label;
    } svLimits[] = {
        {"sv_upper_sensor_limit",
         "SV upper sensor limit|de|SV obere Sensorgrenze|fr|SV limite haute"},
        {"sv_lower_sensor_limit",
         "SV lower sensor limit|de|SV untere Sensorgrenze|fr|SV limite basse"},
        {"sv_minimum_span", "SV minimum span|de|SV minimale Spanne|fr|SV étendue minimale"},
    };
    for (const auto& limit : svLimits)
        b.variable(limit.name, ddvTFloat, 4)
            .label(limit.label)
            .readOnly()
            .unitVariable("temperature_unit")
            .format("6.2f");
    b.variable("sv_damping", ddvTFloat, 4)
        .label("SV damping|de|SV Dämpfung|fr|SV amortissement")
        .readOnly()
        .constantUnit("s");
    b.variable("acquisition_period", ddvTTimeValue, 4)
        .label("Acquisition period|de|Erfassungsperiode|fr|Période d'acquisition")
        .readOnly()
        .timeScale(1)
        .format("5.2f");
    // Shown with a time pattern of the strftime kind, whereas acquisition_period above uses a
    // printf-style number format. The two kinds of format are set by different calls and cannot be
    // swapped.
    b.variable("sv_acquisition_period", ddvTTimeValue, 4)
        .label("SV acquisition period|de|SV Erfassungsperiode|fr|SV période d'acquisition")
        .readOnly()
        .timeScale(0)
        .timeFormat("%S.%f s");
    // The enumeration has a single entry because it describes one known measurement; any other
    // code has no text. The temperature counterpart below works the same way with its own code.
    b.variable("dv_classification_pressure", ddvTEnumerated, 1)
        .label("Classification|de|Klassifizierung|fr|Classification")
        .readOnly()
        .enumeration({{65, "Pressure|de|Druck|fr|Pression"}});
    b.variable("dv_classification_temperature", ddvTEnumerated, 1)
        .label("Classification|de|Klassifizierung|fr|Classification")
        .readOnly()
        .enumeration({{64, "Temperature|de|Temperatur|fr|Température"}});
    b.variable("dv_family_pressure", ddvTEnumerated, 1)
        .label("Family|de|Familie|fr|Famille")
        .readOnly()
        .enumeration({{5, "Pressure|de|Druck|fr|Pression"},
                      {250, "Not used|de|Nicht verwendet|fr|Non utilisé"}});
    b.variable("dv_family_temperature", ddvTEnumerated, 1)
        .label("Family|de|Familie|fr|Famille")
        .readOnly()
        .enumeration({{4, "Temperature|de|Temperatur|fr|Température"},
                      {250, "Not used|de|Nicht verwendet|fr|Non utilisé"}});
    // Two variables with the same bits but separate values, so that trim and simulation support
    // can differ between pressure and temperature. With both bits set the value is 0x03.
    for (const auto* name : {"dv_properties_pressure", "dv_properties_temperature"})
        b.variable(name, ddvTBitEnumerated, 1)
            .label("Properties|de|Eigenschaften|fr|Propriétés")
            .readOnly()
            .bits({{0x01, "Trim supported|de|Abgleich unterstützt"},
                   {0x02, "Simulation supported|de|Simulation unterstützt"}});
    // percent_of_range has its unit fixed as text, which a collection cannot point to. This
    // variable and lc_units_code give the same units as codes, and their defaults make them usable
    // without a read.
    b.variable("pct_units_code", ddvTEnumerated, 1)
        .label("Percent unit|de|Prozenteinheit|fr|Unité de pourcentage")
        .readOnly()
        .enumeration({{57, "%"}})
        .defaultValue(57);
    b.variable("lc_units_code", ddvTEnumerated, 1)
        .label("Current unit|de|Stromeinheit|fr|Unité de courant")
        .readOnly()
        .enumeration({{39, "mA"}})
        .defaultValue(39);
    // The slot number doubles as the default index, so slot 0 starts on the pressure and slot 3 on
    // the scaled value. A fifth slot would default to 4, which is no key of device_variables, and
    // would need a default of its own.
    for (int slot = 0; slot < 4; ++slot) {
        const auto n = std::to_string(slot);
        b.variable("dv_code_slot" + n, ddvTIndex, 1)
            .label("Device variable slot " + n + "|de|Gerätevariable Platz " + n +
                   "|fr|Variable d'appareil emplacement " + n)
            .local()
            .indexes("device_variables")
            .defaultValue(slot);
    }
    b.variable("dv_units_slot", ddvTIndex, 1)
        .label("Device variable for the unit|de|Gerätevariable der Einheit|fr|Variable de l'unité")
        .local()
        .indexes("device_variables")
        .defaultValue(0);
    // Indexes the shorter array, since only pressure and sensor temperature have a collection with
    // sensor data. Pointing it at device_variables would offer entries without a SENSOR member.
    b.variable("dv_info_code", ddvTIndex, 1)
        .label("Device variable for the information|de|Gerätevariable der "
               "Information|fr|Variable de l'information")
        .local()
        .indexes("sensor_device_variables")
        .defaultValue(0);
}

void addDeviceSpecific(DDBuilder& b) {
    // Off by default, which makes scaled_value, scaled_unit, scaled_upper and scaled_lower invalid
    // in a new data set. The setting itself has no condition, or it could not be switched on
    // again.
    b.variable("scaling_mode", ddvTEnumerated, 1)
        .label("Scaling|de|Skalierung|fr|Mise à l'échelle")
        .enumeration({{0, "Off|de|Aus|fr|Désactivé"}, {1, "Linear|de|Linear|fr|Linéaire"}})
        .defaultValue(0);
    // 252 is no entry of the enumeration on purpose: an invalid scaled unit has no acceptable
    // default and falls back to the first entry.
    b.variable("scaled_unit", ddvTEnumerated, 1)
        .label("Scaled unit|de|Skalierte Einheit|fr|Unité mise à l'échelle")
        .enumeration({{57, "%"}, {45, "m"}, {41, "l"}, {40, "gal"}})
        .defaultValue(252)
        .validWhen(scalingOn);
    // Together with the default of scaled_lower this gives 0 to 100. No range is declared, so the
    // order of the two is not checked here; the wao_scaling relation makes sure they are written
    // together.
    b.variable("scaled_upper", ddvTFloat, 4)
        .label("Scaled upper value|de|Skalierter Endwert|fr|Valeur haute mise à l'échelle")
        .unitVariable("scaled_unit")
        .format("9.3f")
        .defaultValue(100.0f)
        .validWhen(scalingOn);
    b.variable("scaled_lower", ddvTFloat, 4)
        .label("Scaled lower value|de|Skalierter Anfangswert|fr|Valeur basse mise à l'échelle")
        .unitVariable("scaled_unit")
        .format("9.3f")
        .defaultValue(0.0f)
        .validWhen(scalingOn);
    // The codes start at 1, so 0 is no valid choice and could not serve as the default.
    b.variable("display_mode", ddvTEnumerated, 1)
        .label("Display mode|de|Anzeigemodus|fr|Mode d'affichage")
        .enumeration({{1, "PV"},
                      {2, "Percent of range|de|Prozent vom Messbereich|fr|Pourcentage"},
                      {3, "Alternating|de|Wechselnd|fr|Alterné"}})
        .defaultValue(1);
    b.variable("display_decimals", ddvTUnsigned, 1)
        .label("Display decimals|de|Nachkommastellen|fr|Décimales affichées")
        .range(0, 4)
        .defaultValue(2);
    // Needs the signed integer type, because the range goes below zero; one unsigned byte could
    // not hold -5.
    b.variable("display_contrast", ddvTInteger, 1)
        .label("Display contrast|de|Anzeigekontrast|fr|Contraste de l'affichage")
        .range(-5, 5)
        .format("3d")
        .defaultValue(0);
    // Range and default are raw counts, and only the display multiplies by 0.001: 100 to 10000
    // show as 0.100 to 10.000 s and the default 500 as 0.500 s. Read as seconds, the upper bound
    // would need a raw value of 10000000, which two bytes cannot hold.
    b.variable("display_update_interval", ddvTUnsigned, 2)
        .label("Display update interval|de|Anzeige-Aktualisierung|fr|Intervalle d'affichage")
        .scaling(0.001)
        .constantUnit("s")
        .range(100, 10000)
        .format("6.3f")
        .defaultValue(500);
    b.variable("display_line_index", ddvTIndex, 1)
        .label("Display line|de|Anzeigezeile|fr|Ligne d'affichage")
        .local()
        .indexes("display_lines")
        .defaultValue(1);
    for (const auto& [name, line, fallback] :
         {std::tuple{"display_line1_var", "1", 0}, std::tuple{"display_line2_var", "2", 244}})
        b.variable(name, ddvTEnumerated, 1)
            .label(std::string("Display line ") + line + "|de|Anzeigezeile " + line +
                   "|fr|Ligne d'affichage " + line)
            .enumeration(deviceVariableCodes())
            .defaultValue(fallback);
    // The state the device reports, as opposed to the two settings below that ask for it. It has
    // no default and is refreshed through rr_burst when either setting changes.
    b.variable("burst_mode", ddvTEnumerated, 1)
        .label("Burst mode|de|Burst-Modus|fr|Mode rafale")
        .dynamic()
        .readOnly()
        .enumeration({{0, "Off|de|Aus|fr|Désactivé"}, {1, "On|de|Ein|fr|Activé"}});
    // The values are the HART command numbers themselves, hence the gaps. A further choice must
    // use the number of the command to be sent, not the next free one.
    b.variable("burst_mode_select", ddvTEnumerated, 1)
        .label("Burst command|de|Burst-Befehl|fr|Commande rafale")
        .enumeration({{1, "Command 1: PV|de|Befehl 1: PV"},
                      {2, "Command 2: current and percent|de|Befehl 2: Strom und Prozent"},
                      {3, "Command 3: dynamic variables|de|Befehl 3: dynamische Variablen"},
                      {9, "Command 9: device variables with status|de|Befehl 9: mit Status"},
                      {33, "Command 33: device variables|de|Befehl 33: Gerätevariablen"},
                      {48, "Command 48: additional status|de|Befehl 48: Zusatzstatus"}})
        .defaultValue(1);
    b.variable("burst_mode_control_code", ddvTEnumerated, 1)
        .label("Burst control|de|Burst-Steuerung|fr|Contrôle rafale")
        .enumeration({{0, "Off|de|Aus|fr|Désactivé"},
                      {1, "Enable on token-passing data link|de|Ein auf Token-Passing-Verbindung"}})
        .defaultValue(0);
    // The clock variables come in three groups that must not be confused: the running date and
    // time, which are dynamic, the moment of the last setting, which is read-only but not dynamic,
    // and the local values to be sent to the device.
    b.variable("rtc_date", ddvTDate, 3)
        .label("Device date|de|Gerätedatum|fr|Date de l'appareil")
        .dynamic()
        .readOnly();
    b.variable("rtc_time_of_day", ddvTTimeValue, 4)
        .label("Device time|de|Gerätezeit|fr|Heure de l'appareil")
        .dynamic()
        .readOnly()
        .timeScale(0)
        .timeFormat("%H:%M:%S");
    b.variable("rtc_date_last_set", ddvTDate, 3)
        .label("Clock last set on|de|Uhr zuletzt gestellt am|fr|Horloge réglée le")
        .readOnly();
    b.variable("rtc_time_last_set", ddvTTimeValue, 4)
        .label("Clock last set at|de|Uhr zuletzt gestellt um|fr|Horloge réglée à")
        .readOnly()
        .timeScale(0);
    b.variable("rtc_flags", ddvTBitEnumerated, 1)
        .label("Clock flags|de|Uhr-Flags|fr|Drapeaux de l'horloge")
        .dynamic()
        .readOnly()
        .bits({{0x01, "Clock uninitialized|de|Uhr nicht initialisiert"}});
    // Local, like the date and time that go with it: the three are inputs for setting the clock
    // and not device data. The default of 1 selects writing, so reading the receive time has to be
    // chosen explicitly.
    b.variable("rtc_set_code", ddvTEnumerated, 1)
        .label("Clock set code|de|Uhr-Stellcode|fr|Code de réglage")
        .local()
        .enumeration({{0, "Read receive time|de|Empfangszeit lesen"},
                      {1, "Write date and time|de|Datum und Zeit schreiben"}})
        .defaultValue(1);
    b.variable("rtc_set_date", ddvTDate, 3).label("Date to set|de|Zu setzendes Datum").local();
    b.variable("rtc_set_time", ddvTTimeValue, 4)
        .label("Time to set|de|Zu setzende Zeit|fr|Heure à régler")
        .local()
        .timeScale(0);
    // Dynamic, because the extremes can move while the device is measuring. Both follow
    // pressure_unit and are listed in ur_pressure, so a name changed here has to be changed there
    // too.
    for (const auto& [name, label] :
         {std::pair{"max_pressure_seen",
                    "Maximum pressure|de|Maximaler Druck|fr|Pression maximale"},
          std::pair{"min_pressure_seen",
                    "Minimum pressure|de|Minimaler Druck|fr|Pression minimale"}})
        b.variable(name, ddvTFloat, 4)
            .label(label)
            .dynamic()
            .readOnly()
            .unitVariable("pressure_unit")
            .format("9.3f");
    b.variable("overpressure_events", ddvTUnsigned, 2)
        .label("Overpressure events|de|Überdruckereignisse|fr|Événements de surpression")
        .readOnly();
    b.variable("power_cycles", ddvTUnsigned, 4)
        .label("Power cycles|de|Einschaltvorgänge|fr|Cycles d'alimentation")
        .readOnly();
    // Marked dynamic because it grows for as long as the device is powered. overpressure_duration
    // below is not, so a value once read is not treated as expiring.
    b.variable("power_on_time", ddvTTimeValue, 4)
        .label("Power-on time|de|Einschaltdauer|fr|Durée de fonctionnement")
        .dynamic()
        .readOnly()
        .timeScale(3)
        .format("8.2f");
    b.variable("overpressure_duration", ddvTTimeValue, 4)
        .label("Overpressure duration|de|Überdruckdauer|fr|Durée de surpression")
        .readOnly()
        .timeScale(2)
        .format("8.1f");
    b.variable("sensor_fill_fluid", ddvTEnumerated, 1)
        .label("Fill fluid|de|Füllflüssigkeit|fr|Liquide de remplissage")
        .readOnly()
        .enumeration({{1, "Silicone oil|de|Silikonöl|fr|Huile silicone"},
                      {2, "Inert oil|de|Inertöl|fr|Huile inerte"},
                      {3, "Glycerin/water|de|Glycerin/Wasser|fr|Glycérine/eau"}});
    b.variable("sensor_isolator_material", ddvTEnumerated, 1)
        .label("Isolator material|de|Membranwerkstoff|fr|Matériau de la membrane")
        .readOnly()
        .enumeration({{1, "316L SST"}, {2, "Alloy C-276"}, {3, "Tantalum|de|Tantal|fr|Tantale"}});
    b.variable("sensor_module_type", ddvTUnsigned, 1)
        .label("Sensor module type|de|Sensormodultyp|fr|Type de module capteur")
        .readOnly();
    // The one double-precision variable, 8 bytes where the others use 4-byte floats. It is shown
    // in exponent form, so very small and very large values keep their significant digits:
    // 0.00012345 appears as 1.234e-04 or 1.235e-04.
    b.variable("sensor_cal_coefficient_a", ddvTDouble, 8)
        .label("Calibration coefficient A|de|Kalibrierkoeffizient A|fr|Coefficient A")
        .readOnly()
        .format("10.3e");
    // A signed count of hundredths: a raw -250 is -2.5 °C, and two bytes reach about ±327 °C. The
    // unit is fixed and does not follow temperature_unit. That suits an offset, because a
    // difference must not have the 32 degrees added that an absolute temperature needs in °F.
    b.variable("temperature_offset", ddvTInteger, 2)
        .label("Temperature offset|de|Temperaturoffset|fr|Décalage de température")
        .readOnly()
        .scaling(0.01)
        .constantUnit("°C");
    b.variable("calibration_date", ddvTDate, 3)
        .label("Calibration date|de|Kalibrierdatum|fr|Date d'étalonnage")
        .readOnly();
    // Text of up to 16 characters, separate from sensor_serial_number, which is a 3-byte number
    // and the one the sensor collections point to.
    b.variable("info_serial_number", ddvTAscii, 16)
        .label("Serial number|de|Seriennummer|fr|Numéro de série")
        .readOnly();
    b.variable("info_order_code", ddvTAscii, 16)
        .label("Order code|de|Bestellcode|fr|Code de commande")
        .readOnly();
    b.variable("info_production_date", ddvTDate, 3)
        .label("Production date|de|Herstelldatum|fr|Date de production")
        .readOnly();
    b.variable("info_hw_build", ddvTUnsigned, 2)
        .label("Hardware build|de|Hardware-Stand|fr|Version matérielle")
        .readOnly();
    b.variable("last_event_code", ddvTEnumerated, 1)
        .label("Last event|de|Letztes Ereignis|fr|Dernier événement")
        .readOnly()
        .enumeration({{0, "None|de|Keines|fr|Aucun"},
                      {1, "Power up|de|Einschalten|fr|Mise sous tension"},
                      {2, "Overpressure|de|Überdruck|fr|Surpression"},
                      {3, "Configuration changed|de|Konfiguration geändert"}});
    b.variable("last_event_time", ddvTDateAndTime, 7)
        .label("Last event time|de|Zeit des letzten Ereignisses|fr|Heure du dernier événement")
        .readOnly();
    // The size counts bytes while the default is written with one character per bit: 2 bytes need
    // 16 characters. Changing the size means changing the length of this string as well.
    b.variable("alarm_mask_bits", ddvTBitString, 2)
        .label("Alarm mask|de|Alarmmaske|fr|Masque d'alarme")
        .writeOnly()
        .defaultValue(std::string("0000000000000000"));
}

// All variables here are local and so live in the data set, not in the device. Two flags add one
// variable each, and a third leaves out the group at the end.
void addLocalAndHookVariables(DDBuilder& b) {
    // The default equals the default upper less the default lower range value, 1000 - 0. Changing
    // either of those requires changing this one. It follows pressure_unit and is listed in
    // ur_pressure, and rr_range names it as depending on the range.
    b.variable("range_span", ddvTFloat, 4)
        .label("Span|de|Messspanne|fr|Étendue")
        .local()
        .unitVariable("pressure_unit")
        .format("9.3f")
        .defaultValue(1000.0f);
    b.variable("TSYsingleStorage_expert_view", ddvTEnumerated, 1)
        .label("View|de|Ansicht|fr|Vue")
        .local()
        .enumeration({{0, "Standard|de|Standard|fr|Standard"}, {1, "Expert|de|Experte|fr|Expert"}})
        .defaultValue(0);
    b.variable("hook_call_log", ddvTAscii, 200)
        .label("Hook calls|de|Hook-Aufrufe|fr|Appels de crochets")
        .local()
        .defaultValue(std::string());
    b.variable("last_calibration_time", ddvTTime, 6)
        .label("Last calibration|de|Letzte Kalibrierung|fr|Dernier étalonnage")
        .local()
        .defaultValue(0);
    b.variable("calibration_interval", ddvTDuration, 6)
        .label("Calibration interval|de|Kalibrierintervall|fr|Intervalle d'étalonnage")
        .local()
        .defaultValue(0);
    // Tested ahead of "no_hooks", so this variable is added even when both flags are set.
    // SampleRelations.cpp leaves out the array of the same name under either flag, so the two
    // never meet in one description.
    if (b.hasFlag("upload_cmds_as_variable"))
        // A DD that names its upload command list as a variable instead of an array.
        b.variable("__TSY__UploadCommands", ddvTUnsigned, 1)
            .label("Upload commands|de|Upload-Befehle")
            .local()
            .defaultValue(0);
    // The codes are the seconds themselves, 0 meaning that values never expire. The default of 5
    // has to remain one of the entries. This too is independent of "no_hooks".
    if (b.hasFlag(kOverrideHost))
        b.variable("__TSY__DynAvailTime", ddvTEnumerated, 2)
            .label("Dynamic values expire after|de|Dynamische Werte verfallen nach")
            .local()
            .enumeration({{0, "Never|de|Nie|fr|Jamais"}, {2, "2 s"}, {5, "5 s"}, {15, "15 s"}})
            .defaultValue(5);
    // Leaves out the three variables below. A variable that has to exist without hooks must be
    // declared above this point.
    if (b.hasFlag("no_hooks"))
        return;
    // Zero means that the process goes on, and each other code gives the reason for stopping, so a
    // new reason needs its own non-zero code and text. The default of 0 starts out without an
    // abort.
    b.variable("__TSY__abort_process", ddvTEnumerated, 1)
        .label("Abort process|de|Vorgang abbrechen|fr|Interrompre le processus")
        .local()
        .enumeration(
            {{0, "No abort|de|Kein Abbruch|fr|Pas d'interruption"},
             {1, "Device is write protected|de|Gerät ist schreibgeschützt|fr|Appareil protégé en "
                 "écriture"},
             {2, "Cancelled by user|de|Vom Benutzer abgebrochen|fr|Annulé par l'utilisateur"}})
        .defaultValue(0);
    b.variable("__TSY__validate_device_result", ddvTUnsigned, 1)
        .label("Device validation result|de|Ergebnis der Geräteprüfung|fr|Résultat de la "
               "validation")
        .local()
        .defaultValue(1);
    // Local and read-only at once: the value neither comes from the device nor is entered by the
    // user, so the default given here is what supplies it.
    b.variable("__TSY__PatchRev", ddvTUnsigned, 1)
        .label("Patch revision|de|Patch-Revision|fr|Révision du correctif")
        .local()
        .readOnly()
        .defaultValue(2);
}

} // namespace

// The order of the calls is the order of declaration, and names are used ahead of it:
// pressure_value refers to pressure_unit, which only addRangeAndSensor declares, and scaled_value
// to scaled_unit from addDeviceSpecific.
void addVariables(DDBuilder& b) {
    addStatusAndIdentity(b);
    addTagsAndAddress(b);
    addProcessVariables(b);
    addRangeAndSensor(b);
    addDeviceSpecific(b);
    addLocalAndHookVariables(b);
}

} // namespace samplept7
