/*
 * Declares how the items of the device description hang together, by name: which values go stale
 * when another changes, which follow a unit, which pairs are written together, and the arrays and
 * collections that group variables. addRelations runs four helpers over one DDBuilder, which
 * gathers the declarations. Most of it is fixed data; the two scaling relations instead rebuild
 * their lists through scaledDependants from the current scaling_mode. Two builder flags decide
 * whether the command list arrays are added. Names are plain strings, so renaming a variable in
 * SampleVariables.cpp means changing it here too.
 */
#include "devices/SamplePT7/SampleContent.h"

#include "devices/SamplePT7/ComputeScope.h"
#include "devices/SamplePT7/DDBuilder.h"

namespace samplept7 {

using platform::hart::DDObjectKind;
using platform::hart::DDObjectRef;
using platform::hart::DDReferenceList;

namespace {

/// The scaled output values that follow the scaling settings: only the value while scaling is
/// off, the value and its range while it is on.
DDReferenceList scaledDependants(ComputeScope& s) {
    DDReferenceList list;
    list.Add(DDObjectRef("scaled_value", DDObjectKind::Variable));
    // The same non-zero test decides in SampleVariables.cpp whether scaled_upper and scaled_lower
    // are valid, so the two must change together; otherwise a relation would list items that are
    // not valid.
    if (s.intValue("scaling_mode") != 0) {
        list.Add(DDObjectRef("scaled_upper", DDObjectKind::Variable));
        list.Add(DDObjectRef("scaled_lower", DDObjectKind::Variable));
    }
    return list;
}

void addRefreshAndUnitRelations(DDBuilder& b) {
    // max_pressure_seen, min_pressure_seen and range_span are missing here, although ur_pressure
    // below ties them to the same unit.
    b.refreshRelation("rr_pressure_unit", {"pressure_unit"},
                      {"pressure_value", "upper_range_value", "lower_range_value",
                       "upper_sensor_limit", "lower_sensor_limit", "minimum_span"});
    b.refreshRelation("rr_temperature_unit", {"temperature_unit"},
                      {"sensor_temperature", "electronics_temperature", "sv_upper_sensor_limit",
                       "sv_lower_sensor_limit", "sv_minimum_span"});
    // These values depend on the range as well as on the pressure. With a linear range of 0 to
    // 1000 and a pressure of 500 they are 50 % and 12 mA; raising the upper value to 2000 makes
    // them 25 % and 8 mA at the same pressure.
    b.refreshRelation("rr_range", {"upper_range_value", "lower_range_value"},
                      {"percent_of_range", "loop_current", "range_span"});
    // The two settings can be written, while burst_mode is read-only and has to be fetched again
    // to show their effect.
    b.refreshRelation("rr_burst", {"burst_mode_control_code", "burst_mode_select"}, {"burst_mode"});
    b.refreshRelation("rr_poll_address", {"polling_address"}, {"loop_current_mode"});
    b.refreshRelation("rr_scaling", {"scaling_mode", "scaled_unit"},
                      {"scaled_value", "scaled_upper", "scaled_lower"},
                      [](ComputeScope& s, platform::hart::DDRefreshRelation& relation) {
                          // Replaces the fixed list above as a whole, so a switch from on to off
                          // leaves no range items behind from an earlier evaluation.
                          relation.UpdatedItems() = scaledDependants(s);
                      });
    b.unitRelation("ur_pressure", "pressure_unit",
                   {"pressure_value", "upper_range_value", "lower_range_value",
                    "upper_sensor_limit", "lower_sensor_limit", "minimum_span", "max_pressure_seen",
                    "min_pressure_seen", "range_span"});
    b.unitRelation("ur_temperature", "temperature_unit",
                   {"sensor_temperature", "electronics_temperature", "sv_upper_sensor_limit",
                    "sv_lower_sensor_limit", "sv_minimum_span"});
    b.unitRelation("ur_scaled", "scaled_unit", {"scaled_value", "scaled_upper", "scaled_lower"},
                   [](ComputeScope& s, platform::hart::DDUnitRelation& relation) {
                       // Uses the same helper as rr_scaling, which keeps the refreshed items and
                       // the unit's dependants identical in both scaling modes.
                       relation.DependentItems() = scaledDependants(s);
                   });
}

void addWriteAsOne(DDBuilder& b) {
    // Going from 0..1000 to 1500..2000 one value at a time could pass through 1500..1000, a
    // reversed range. Writing both together avoids that intermediate state.
    b.writeAsOne("wao_range", "Range values|de|Messbereich|fr|Étendue de mesure",
                 {"upper_range_value", "lower_range_value"});
    b.writeAsOne("wao_scaling", "Scaled range|de|Skalierter Bereich|fr|Étendue mise à l'échelle",
                 {"scaled_upper", "scaled_lower"});
}

void addArrays(DDBuilder& b) {
    // The keys are sparse and match deviceVariableCodes() in SampleVariables.cpp. The dv_code_slot
    // variables index this array and default to 0 to 3, so those four keys must stay.
    b.array("device_variables", "Device variables|de|Gerätevariablen|fr|Variables de l'appareil",
            {{0, "dv_pressure", "Pressure (PV)|de|Druck (PV)|fr|Pression (PV)"},
             {1, "dv_sensor_temperature", "Sensor temperature (SV)|de|Sensortemperatur (SV)"},
             {2, "dv_electronics_temperature",
              "Electronics temperature (TV)|de|Elektroniktemperatur (TV)"},
             {3, "dv_scaled", "Scaled value (QV)|de|Skalierter Wert (QV)"},
             {244, "dv_percent_range", "Percent of range|de|Prozent vom Messbereich"},
             {245, "dv_loop_current", "Loop current|de|Schleifenstrom|fr|Courant de boucle"}});
    // Holds just the two entries whose collections have a SENSOR member, so an index from here can
    // be followed to sensor data.
    b.array("sensor_device_variables", "Sensors|de|Sensoren|fr|Capteurs",
            {{0, "dv_pressure", "Pressure (PV)|de|Druck (PV)|fr|Pression (PV)"},
             {1, "dv_sensor_temperature", "Sensor temperature (SV)|de|Sensortemperatur (SV)"}});
    // Keys start at 1, which is why display_line_index defaults to 1 and not 0.
    b.array("display_lines", "Display lines|de|Anzeigezeilen|fr|Lignes d'affichage",
            {{1, "display_line1_var", "Line 1|de|Zeile 1|fr|Ligne 1"},
             {2, "display_line2_var", "Line 2|de|Zeile 2|fr|Ligne 2"}});
    if (b.hasFlag("no_hooks"))
        return;
    // With this flag set, SampleVariables.cpp declares a variable of the same name, so the name is
    // declared as one kind of item or the other.
    if (!b.hasFlag("upload_cmds_as_variable"))
        b.array("__TSY__UploadCommands", "Upload commands|de|Upload-Befehle",
                {{1, "read_unique_identifier"},
                 {2, "read_output_information"},
                 {3, "read_device_info_page"}});
    b.array("__TSY__DownloadCommands", "Download commands|de|Download-Befehle",
            {{1, "write_pv_units"}});
}

void addCollections(DDBuilder& b) {
    // DIGITAL_VALUE and DIGITAL_UNITS recur in each device variable's collection, so an entry of
    // device_variables can be read the same way whichever index is chosen.
    b.collection("dv_pressure", "Pressure (PV)|de|Druck (PV)|fr|Pression (PV)",
                 {{"DIGITAL_VALUE", "pressure_value"},
                  {"DIGITAL_UNITS", "pressure_unit"},
                  {"CLASSIFICATION", "dv_classification_pressure"},
                  {"FAMILY", "dv_family_pressure"},
                  {"PROPERTIES", "dv_properties_pressure"},
                  {"SENSOR", "sensor_pressure_info"}});
    b.collection("sensor_pressure_info", "Pressure sensor|de|Drucksensor|fr|Capteur de pression",
                 {{"SERIAL", "sensor_serial_number"},
                  {"UPPER_LIMIT", "upper_sensor_limit"},
                  {"LOWER_LIMIT", "lower_sensor_limit"},
                  {"MIN_SPAN", "minimum_span"},
                  {"DAMPING", "pv_damping"},
                  {"ACQ_PERIOD", "acquisition_period"}});
    b.collection("dv_sensor_temperature",
                 "Sensor temperature (SV)|de|Sensortemperatur (SV)|fr|Température du capteur",
                 {{"DIGITAL_VALUE", "sensor_temperature"},
                  {"DIGITAL_UNITS", "temperature_unit"},
                  {"CLASSIFICATION", "dv_classification_temperature"},
                  {"FAMILY", "dv_family_temperature"},
                  {"PROPERTIES", "dv_properties_temperature"},
                  {"SENSOR", "sensor_temperature_info"}});
    // SERIAL points to the same variable as in sensor_pressure_info: both measurements share one
    // sensor serial number.
    b.collection("sensor_temperature_info",
                 "Temperature sensor|de|Temperatursensor|fr|Capteur de température",
                 {{"SERIAL", "sensor_serial_number"},
                  {"UPPER_LIMIT", "sv_upper_sensor_limit"},
                  {"LOWER_LIMIT", "sv_lower_sensor_limit"},
                  {"MIN_SPAN", "sv_minimum_span"},
                  {"DAMPING", "sv_damping"},
                  {"ACQ_PERIOD", "sv_acquisition_period"}});
    b.collection(
        "dv_electronics_temperature", "Electronics temperature (TV)|de|Elektroniktemperatur (TV)",
        {{"DIGITAL_VALUE", "electronics_temperature"}, {"DIGITAL_UNITS", "temperature_unit"}});
    b.collection("dv_scaled", "Scaled value (QV)|de|Skalierter Wert (QV)",
                 {{"DIGITAL_VALUE", "scaled_value"}, {"DIGITAL_UNITS", "scaled_unit"}});
    // The unit is a read-only variable with a single entry, which lets a value with a fixed unit
    // offer DIGITAL_UNITS like the others.
    b.collection("dv_percent_range", "Percent of range|de|Prozent vom Messbereich",
                 {{"DIGITAL_VALUE", "percent_of_range"}, {"DIGITAL_UNITS", "pct_units_code"}});
    b.collection("dv_loop_current", "Loop current|de|Schleifenstrom|fr|Courant de boucle",
                 {{"DIGITAL_VALUE", "loop_current"}, {"DIGITAL_UNITS", "lc_units_code"}});
}

} // namespace

void addRelations(DDBuilder& b) {
    addRefreshAndUnitRelations(b);
    addWriteAsOne(b);
    addArrays(b);
    addCollections(b);
}

} // namespace samplept7
