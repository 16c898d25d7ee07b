#pragma once

#include <filesystem>
#include <functional>

namespace platform::ui {

/// Opens a local document with the viewer the desktop associates with it, behind one
/// replaceable handler (tests install a recorder). Runs no shell and passes no command line: the
/// desktop services get the file's URL only.
class UrlOpener {
public:
    /// Opens `file`; answers whether a viewer took it.
    using Handler = std::function<bool(const std::filesystem::path& file)>;

    static bool openLocalFile(const std::filesystem::path& file);

    /// Installs `handler` for the whole process and answers the one it replaces; an empty
    /// handler restores the desktop's.
    static Handler setHandler(Handler handler);
};

} // namespace platform::ui
