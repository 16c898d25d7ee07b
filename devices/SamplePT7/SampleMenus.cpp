/*
 * Declares the menus and edit displays of the DD on a DDBuilder, with addMenus as the entry point
 * that runs the five groups in turn. Menus refer to variables, methods, edit displays and other
 * menus by name, often before the item named is declared, so a renamed item must be changed in
 * each list that holds it. Item lists needed in several places come from small helpers, which
 * keeps upload, export, download and compare in step. Flags of the builder's variant add, drop or
 * reorder entries.
 */
#include "devices/SamplePT7/SampleContent.h"

#include "devices/SamplePT7/ComputeScope.h"
#include "devices/SamplePT7/DDBuilder.h"

#include <algorithm>

namespace samplept7 {

namespace {

/// The command-0 identity items, read-only, as the menus show them.
std::vector<ItemName> identityItems() {
    std::vector<ItemName> items;
    for (const auto* name :
         {"manufacturer_id", "device_type", "transmitter_revision", "universal_revision",
          "software_revision", "hardware_revision", "physical_signaling_code", "device_flags",
          "device_id", "request_preambles", "response_preambles", "max_num_device_variables",
          "private_label_distributor", "device_profile"})
        items.push_back(ro(name));
    return items;
}

// Takes the head by value, so a caller can move its list in and get the longer one back. Order is
// kept and duplicates are not removed, which matters for the transfer menus, where position is
// meaningful.
std::vector<ItemName> joined(std::vector<ItemName> head, const std::vector<ItemName>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

/// The settings of the device's display.
std::vector<ItemName> displaySettings() {
    // Shared by the upload, the download and the offline compare, so a setting added here reaches
    // all three. The display_menu spells out the same six names itself and has to be extended
    // separately.
    return {"display_mode",      "display_decimals", "display_contrast", "display_update_interval",
            "display_line1_var", "display_line2_var"};
}

/// What an upload reads: the DD's up/download menu. The DTM exports these variables to the frame
/// in its parameter document too, so that a frame sees the values the upload read.
std::vector<ItemName> uploadItems() {
    // Serves both upload_variables and __TSY__ExportedVariables; a name added here is therefore
    // uploaded and exported alike. Items wrapped in ro() are read-only entries of the menu.
    auto upload = joined({"tag",
                          "longTag",
                          "descriptor",
                          "message",
                          "date",
                          "final_assembly_number",
                          "polling_address",
                          "loop_current_mode",
                          "pressure_unit",
                          "temperature_unit",
                          "upper_range_value",
                          "lower_range_value",
                          "pv_damping",
                          ro("transfer_function"),
                          ro("alarm_selection"),
                          ro("write_protect"),
                          ro("analog_channel_flags"),
                          ro("upper_sensor_limit"),
                          ro("lower_sensor_limit"),
                          ro("minimum_span"),
                          ro("sensor_serial_number")},
                         identityItems());
    // Moving the list into joined and assigning the result back is well defined, because the new
    // list is complete before the assignment takes place.
    upload =
        joined(std::move(upload), {"scaling_mode", "scaled_unit", "scaled_upper", "scaled_lower"});
    upload = joined(std::move(upload), displaySettings());
    // The last name, TSYsingleStorage_expert_view, is the variable whose value decides whether
    // expert_menu is valid.
    upload =
        joined(std::move(upload),
               {"burst_mode_control_code", "burst_mode_select", ro("burst_mode"), "country_code",
                "si_units_only", ro("sensor_fill_fluid"), ro("sensor_isolator_material"),
                ro("sensor_module_type"), ro("sensor_cal_coefficient_a"), ro("temperature_offset"),
                ro("calibration_date"), ro("info_serial_number"), ro("info_order_code"),
                ro("info_production_date"), ro("info_hw_build"), "__TSY__HostLocale",
                "TSYsingleStorage_expert_view"});
    return upload;
}

// The two transfer menus are not mirror images. The upload takes in many read-only facts about the
// device, while the download keeps to settings, adds access_code, and has transfer_function and
// device_id as its read-only entries.
void addUpDownloadMenus(DDBuilder& b) {
    b.menu("upload_variables", "Upload|de|Hochladen|fr|Téléchargement depuis l'appareil")
        .items(uploadItems());
    // Units go out before the values that are given in them.
    std::vector<ItemName> unitsAndRange = {"pressure_unit",     "temperature_unit",
                                           "scaling_mode",      "scaled_unit",
                                           "upper_range_value", "lower_range_value"};
    // The rotation moves the first entry to the end: pressure_unit, which normally leads the list,
    // then comes after upper_range_value and lower_range_value. The other five keep their order,
    // so scaled_unit still precedes the scaled values appended below.
    if (b.hasFlag("bad_download_order"))
        // A faulty DD: the range values go out before the unit they are given in.
        std::rotate(unitsAndRange.begin(), unitsAndRange.begin() + 1, unitsAndRange.end());
    // scaled_upper and scaled_lower follow directly, after the scaling_mode and scaled_unit
    // already in the list, by the same rule of units before values.
    auto download = joined(std::move(unitsAndRange),
                           {"scaled_upper", "scaled_lower", "pv_damping", "tag", "longTag",
                            "descriptor", "message", "date", "final_assembly_number",
                            "polling_address", "loop_current_mode"});
    download = joined(std::move(download), displaySettings());
    // burst_mode_select stands before burst_mode_control_code here, the reverse of the upload's
    // order. Keep that in mind before replacing the two lists with a shared one.
    b.menu("download_variables", "Download|de|Herunterladen|fr|Téléchargement vers l'appareil")
        .items(joined(std::move(download),
                      {"burst_mode_select", "burst_mode_control_code", "country_code",
                       "si_units_only", "access_code", ro("transfer_function"), ro("device_id")}));
}

// Builds two trees, offline_root_menu and root_menu, that share the basic setup, detailed setup
// and review branches. An edit to a shared branch therefore shows in both. Process variables and
// diagnostics hang from the online root alone, and security from the offline one.
void addParameterMenus(DDBuilder& b) {
    // SampleKernelInformation::MenuName gives out this name for number 2 and root_menu for number
    // 3, so renaming either means changing it there too.
    b.menu("offline_root_menu", "Parameters|de|Parameter|fr|Paramètres")
        .items({"basic_setup_menu", "detailed_setup_menu", "security_menu", "review_menu"});
    b.menu("security_menu", "Security|de|Sicherheit|fr|Sécurité").items({"access_code"});
    // The refresh item is listed under every variant, whereas addMethods declares the DD's own
    // method of that name just when kOverrideHost is set.
    b.menu("root_menu", "Online|de|Online|fr|En ligne")
        .items({"process_variables_menu", "diag_service_menu", "basic_setup_menu",
                "detailed_setup_menu", "review_menu", "__TSY__METHOD_REFRESH_DATASET"});
    b.menu("process_variables_menu", "Process variables|de|Prozesswerte|fr|Variables de process")
        .items({ro("pressure_value"), ro("percent_of_range"), ro("loop_current"),
                ro("sensor_temperature"), ro("electronics_temperature"), ro("scaled_value"),
                ro("device_status")});
    // Edit displays are listed among the items like submenus: tag_edit_display and
    // range_edit_display are declared in addEditDisplays.
    b.menu("basic_setup_menu", "Basic setup|de|Grundeinstellung|fr|Configuration de base")
        .items({"tag_edit_display", "pressure_unit", "range_edit_display", "pv_damping",
                ro("transfer_function")});
    // expert_menu is always listed here; its own validWhen condition decides whether it applies.
    b.menu("detailed_setup_menu",
           "Detailed setup|de|Detaillierte Einstellung|fr|Configuration détaillée")
        .items({"sensor_menu", "signal_condition_menu", "output_menu", "display_menu",
                "hart_output_menu", "device_info_menu", "expert_menu"});
    // temperature_unit is the one entry not marked read-only; the limits, spans and periods are
    // there to be looked at.
    b.menu("sensor_menu", "Sensor|de|Sensor|fr|Capteur")
        .items({ro("upper_sensor_limit"), ro("lower_sensor_limit"), ro("minimum_span"),
                ro("sensor_serial_number"), ro("acquisition_period"), "temperature_unit",
                ro("sv_upper_sensor_limit"), ro("sv_lower_sensor_limit"), ro("sv_minimum_span"),
                ro("sv_damping"), ro("sv_acquisition_period")});
    b.menu("signal_condition_menu", "Signal condition|de|Signalaufbereitung|fr|Conditionnement")
        .items({"upper_range_value", "lower_range_value", "pv_damping", ro("alarm_selection"),
                "scaling_menu"});
    b.menu("scaling_menu", "Scaling|de|Skalierung|fr|Mise à l'échelle")
        .items({"scaling_mode", "scaled_unit", "scaling_edit_display"});
    // fixed_current_value is read-only here because the loop test sets it, after asking for the
    // loop to be put in manual.
    b.menu("output_menu", "Analog output|de|Analogausgang|fr|Sortie analogique")
        .items({"loop_current_mode", ro("fixed_current_value"), ro("analog_channel_flags"),
                ro("loop_current")});
    // Repeats the names of displaySettings, so the two lists need the same change when a display
    // setting is added or removed.
    b.menu("display_menu", "Local display|de|Vor-Ort-Anzeige|fr|Affichage local")
        .items({"display_mode", "display_decimals", "display_contrast", "display_update_interval",
                "display_line1_var", "display_line2_var"});
    b.menu("hart_output_menu", "HART output|de|HART-Ausgang|fr|Sortie HART")
        .items({"polling_address", "loop_current_mode", "burst_mode_control_code",
                "burst_mode_select", ro("burst_mode"), "country_code", "si_units_only"});
    // The command-0 identity items come first, then the settings, then the link to the production
    // data page.
    b.menu("device_info_menu", "Device information|de|Geräteinformation|fr|Informations")
        .items(joined(identityItems(),
                      {"final_assembly_number", "longTag", "message", "info_page_menu"}));
    b.menu("info_page_menu", "Production data|de|Fertigungsdaten|fr|Données de production")
        .items({ro("info_serial_number"), ro("info_order_code"), ro("info_production_date"),
                ro("info_hw_build")});
    // Valid while TSYsingleStorage_expert_view equals 1; any other value makes the whole menu
    // invalid, not its entries one by one. The user can change that variable on
    // configuration_menu, which lies outside this menu and so stays reachable when the expert view
    // is off.
    b.menu("expert_menu", "Expert|de|Experte|fr|Expert")
        .items({"sensor_fill_fluid", "sensor_isolator_material", "sensor_module_type",
                "sensor_cal_coefficient_a", "temperature_offset", "calibration_date",
                "last_calibration_time", "calibration_interval", "rtc_date", "rtc_time_of_day",
                "rtc_flags", "power_on_time", "overpressure_duration", "power_cycles",
                "overpressure_events", "max_pressure_seen", "min_pressure_seen",
                "check_calibration_due"})
        .validWhen([](ComputeScope& s) { return s.intValue("TSYsingleStorage_expert_view") == 1; });
    // Each entry is read-only, including those that can be edited elsewhere, such as tag and
    // pv_damping, and the menu is marked as a review. A new entry should be wrapped in ro() as
    // well.
    b.menu("review_menu", "Review|de|Übersicht|fr|Revue")
        .items({ro("tag"), ro("descriptor"), ro("message"), ro("date"), ro("pressure_unit"),
                ro("upper_range_value"), ro("lower_range_value"), ro("pv_damping"),
                ro("transfer_function"), ro("alarm_selection"), ro("write_protect"),
                ro("polling_address"), ro("device_id"), ro("final_assembly_number")})
        .review();
    // Kept in a vector because the last entry depends on the variant. Methods and a submenu are
    // mixed freely; the names alone tell them apart.
    std::vector<ItemName> service = {"loop_test",
                                     "self_test",
                                     "master_reset",
                                     "calibration_menu",
                                     "__TSY__status_display",
                                     "set_rtc_to_host_time",
                                     "open_process_trend"};
    // addMethods declares __TSY__ResetCCFMethod among the hooks, which "no_hooks" leaves out. The
    // same condition here keeps the menu from naming a method that does not exist.
    if (!b.hasFlag("no_hooks"))
        service.push_back("__TSY__ResetCCFMethod");
    b.menu("diag_service_menu", "Diagnostics and service|de|Diagnose und Service|fr|Diagnostic")
        .items(std::move(service));
    // Three of the methods here act on the applied pressure, dac_trim acts on the output current,
    // and range_edit_display lets the range be typed in instead.
    b.menu("calibration_menu", "Calibration|de|Kalibrierung|fr|Étalonnage")
        .items(
            {"zero_trim", "set_urv_applied", "set_lrv_applied", "dac_trim", "range_edit_display"});
}

// Holds the menus that SampleKernelInformation::MenuName hands out for the numbers 4 to 8 and 10
// to 12, together with the print forms and some extra menus. The names must agree with the strings
// there; number 9 has no menu.
void addStandardMenus(DDBuilder& b) {
    // Used by the first and the last menu of this function, so it is passed without a move and
    // stays intact for the second use.
    const std::vector<ItemName> processValues = {"pressure_value",          "sensor_temperature",
                                                 "electronics_temperature", "scaled_value",
                                                 "percent_of_range",        "loop_current"};
    b.menu("process_variables_root_menu", "Process values|de|Prozesswerte|fr|Valeurs de process")
        .items(processValues);
    // The six process values in another order, followed by max_pressure_seen.
    b.menu("trend_menu", "Trend|de|Trend|fr|Tendance")
        .items({"pressure_value", "percent_of_range", "loop_current", "sensor_temperature",
                "electronics_temperature", "scaled_value", "max_pressure_seen"});
    b.menu("loop_test_menu", "Simulation|de|Simulation|fr|Simulation")
        .items({"loop_current_mode", "fixed_current_value", "loop_current", "loop_test"});
    // The print form keeps the three variables of loop_test_menu and shows device_status in place
    // of the method.
    b.menu("loop_test_menu_print", "Simulation|de|Simulation|fr|Simulation")
        .items({"loop_current_mode", "fixed_current_value", "loop_current", "device_status"});
    b.menu("self_test_menu", "Self test|de|Selbsttest|fr|Autotest")
        .items({"self_test", "master_reset", ro("device_status"), ro("extended_device_status"),
                "__TSY__transmitter_status"});
    // Mixes a variable, two settings that lead further and two methods. The methods,
    // open_process_trend and reconnect_device, do nothing but store a function number for the
    // host.
    b.menu("hot_key_menu", "Hot keys|de|Schnellzugriff|fr|Accès rapide")
        .items({"pressure_unit", "range_edit_display", "pv_damping", "open_process_trend",
                "reconnect_device"});
    b.menu("sensor_trim_menu", "Sensor trim|de|Sensorabgleich|fr|Ajustage du capteur")
        .items({"zero_trim", "set_urv_applied", "set_lrv_applied", ro("pressure_value"),
                ro("upper_range_value"), ro("lower_range_value")});
    // The fixed current shows what the device echoed to command 40. It is local, so no write
    // sends an entry of it: the loop test sets it, after its warning about the control loop.
    b.menu("force_output_menu", "Force output|de|Ausgang vorgeben|fr|Forcer la sortie")
        .items({"loop_current_mode", ro("fixed_current_value"), ro("loop_current"), "loop_test"});
    // The place where TSYsingleStorage_expert_view can be edited, and with it the validity of
    // expert_menu.
    b.menu("configuration_menu", "Configuration|de|Konfiguration|fr|Configuration")
        .items({"tag", "polling_address", "loop_current_mode", "burst_mode_control_code",
                "burst_mode_select", "country_code", "si_units_only",
                "TSYsingleStorage_expert_view"});
    b.menu("offline_root_menu_print", "Parameters|de|Parameter|fr|Paramètres")
        .items({"tag", "descriptor", "message", "date", "device_info_menu", "signal_condition_menu",
                "hart_output_menu", "loop_test"});
    b.menu("root_menu_print", "Online|de|Online|fr|En ligne")
        .items({"process_variables_menu", "signal_condition_menu", "device_info_menu"});
    b.menu("unit_setup_menu", "Unit setup|de|Einheiten|fr|Unités")
        .items({"pressure_unit", "temperature_unit", "scaled_unit"});
    b.menu("analog_trim_menu", "Analog output trim|de|Stromausgang abgleichen|fr|Ajustage sortie")
        .items({"dac_trim", "loop_test", ro("fixed_current_value"), "loop_current_mode"});
    b.menu("device_variables_menu", "Device variables|de|Gerätevariablen|fr|Variables")
        .items(processValues);
}

// The order of the two flag checks matters: the process variables menu depends on kOverrideHost
// alone and is declared even when "no_hooks" ends the function right after it.
void addSystemMenus(DDBuilder& b) {
    if (b.hasFlag(kOverrideHost))
        b.menu("__TSY__process_variables", "Process values|de|Prozesswerte|fr|Valeurs de process")
            .items({ro("pressure_value"), ro("sensor_temperature"), ro("electronics_temperature"),
                    ro("scaled_value")});
    if (b.hasFlag("no_hooks"))
        return;
    // The DTM exports what an upload reads.
    b.menu("__TSY__ExportedVariables", "Exported variables|de|Exportierte Variablen")
        .items(uploadItems());
    // The data set's settings a download sends, to compare with another instance's.
    auto compared =
        joined({"tag", "descriptor", "message", "date", "pressure_unit", "temperature_unit",
                "upper_range_value", "lower_range_value", "pv_damping", "transfer_function",
                "polling_address", "loop_current_mode", "scaling_mode", "scaled_unit",
                "scaled_upper", "scaled_lower"},
               displaySettings());
    // Makes 24 entries: the 16 named above, the six display settings and the two burst settings.
    // Like the download, it has burst_mode_select first.
    b.menu("__TSY__OfflineCompareMenu", "Compare|de|Vergleichen|fr|Comparer")
        .items(joined(std::move(compared), {"burst_mode_select", "burst_mode_control_code"}));
    // Nine of the entries of the offline compare. A name dropped there should be looked at here
    // too.
    b.menu("__TSY__OnlineCompareMenu", "Compare|de|Vergleichen|fr|Comparer")
        .items({"tag", "descriptor", "pressure_unit", "upper_range_value", "lower_range_value",
                "pv_damping", "transfer_function", "polling_address", "loop_current_mode"});
}

// The lists passed to editDisplay are, in order, the items shown, the items edited, and then
// method names. range_edit_display gives both method lists: warn_loop_manual, which asks for the
// loop to be put in manual, and return_loop_auto, which tells that it may go back to automatic.
void addEditDisplays(DDBuilder& b) {
    b.editDisplay("range_edit_display", "Range values|de|Messbereich|fr|Étendue de mesure",
                  {"pressure_unit", "upper_sensor_limit", "lower_sensor_limit", "minimum_span"},
                  {"wao_range", "pv_damping"}, {"warn_loop_manual"}, {"return_loop_auto"});
    b.editDisplay("tag_edit_display", "Identification|de|Kennzeichnung|fr|Identification",
                  {"device_id"}, {"tag", "descriptor", "date", "message"});
    // Mode and unit are shown beside the scaling values, and no methods are attached, so this
    // display brings no loop prompts.
    b.editDisplay("scaling_edit_display",
                  "Scaled output|de|Skalierter Ausgang|fr|Sortie mise à l'échelle",
                  {"scaling_mode", "scaled_unit"}, {"wao_scaling"});
    // These two displays exist under the flag alone and no menu here lists them. In the first,
    // self_test sits between two variables; in the second, review_menu does, so valid items stand
    // on both sides of the wrong one.
    if (b.hasFlag("bad_edit_display")) {
        // Faulty DDs: a method among the display items, a menu among the edit items.
        b.editDisplay("bad_display_item_display", "Faulty display items|de|Fehlerhafte Anzeige",
                      {"device_id", "self_test", "tag"}, {"descriptor"}, {"warn_loop_manual"});
        b.editDisplay("bad_edit_item_display", "Faulty edit items|de|Fehlerhafte Eingabe",
                      {"device_id"}, {"descriptor", "review_menu", "message"},
                      {"warn_loop_manual"});
    }
}

} // namespace

// The groups depend on each other by name: basic_setup_menu, from the second group, lists edit
// displays that the last group declares. Leaving out a group therefore leaves dangling names in
// the others.
void addMenus(DDBuilder& b) {
    addUpDownloadMenus(b);
    addParameterMenus(b);
    addStandardMenus(b);
    addSystemMenus(b);
    addEditDisplays(b);
}

} // namespace samplept7
