#pragma once

#include "Ctrl/PlatformNames.h"
#include "Lib/common/interfaces/HartEnums.h"

#include <string>
#include <string_view>

namespace ctrl {

/// The container's own registry settings, read whenever it is bound to a component set: each
/// value from the DTM key first and then from the DD library's sub-key (the reverse of the
/// library's other settings, so that one DTM-wide value overrides every DD), else its default.
/// Also the two plain readers the container's other settings use.
struct ContainerSettings {
    /// enumBottomBarStyle as stored, without a range check.
    lib::enumBottomBarStyle bottomBarStyle = lib::bbsBig;
    /// The offline parameterisation also opens the connection menu.
    bool useConnectionMenu = true;
    /// Members continue past failures of the controls and objects they call.
    bool useErrorHandler = true;
    /// ProgID of the header control; empty: none.
    std::string headerControl;

    /// The settings for the DD library whose file is `ddFileName`. The DD sub-key is looked for
    /// directly under the DTM key, else as the first sub-key of that name one level deeper (in
    /// the registry's order of sub-keys). A missing key or value gives the default; so does a
    /// value that does not convert (a text that is no number), without looking further. Never
    /// throws.
    static ContainerSettings read(std::string_view ddFileName);

    /// The DD library's sub-key name: the file name before its first "." (the whole name when it
    /// has none), then ".DDDataModel" ("ABC.fms" and "ABC" give "ABC.DDDataModel").
    static std::string ddSubKeyName(std::string_view ddFileName);

    /// The value `valueName` of the key `keyPath`, else `defaultValue`. Never throws.
    static Variant ReadDtmKeyValue(std::string_view keyPath, std::string_view valueName,
                                   const Variant& defaultValue);
    /// The value `valueName` of `keyPath`\`subKey`, else of `keyPath`, else `defaultValue`. Never
    /// throws.
    static Variant ReadDtmSubKeyValue(std::string_view keyPath, std::string_view subKey,
                                      std::string_view valueName, const Variant& defaultValue);
};

} // namespace ctrl
