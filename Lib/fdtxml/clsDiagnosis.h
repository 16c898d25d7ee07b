#pragma once

#include "Lib/common/PlatformNames.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::fdt {
class IDtmEvents;
}

namespace platform::hart {
class DDMenu;
class DDVariable;
} // namespace platform::hart

namespace lib {

class CDDComponents;

/// Compares the data sets of two DTM instances variable by variable over their compare menus,
/// in both directions. Variables that are dynamic, local, invalid, without value or the device
/// status take no part. The first difference ends the compare and, with an event sink, is
/// reported to the frame as "COMPARE FAILED (KIND|VALIDITY|VALUE): VARIABLE " + name.
class clsDiagnosis {
public:
    clsDiagnosis();
    ~clsDiagnosis();

    const std::string& systemTag() const noexcept { return m_systemTag; }

    /// Keeps the other instance's system tag, both sets and both compare menus.
    void InitCompare(const std::string& systemTag, std::shared_ptr<CDDComponents> ComponentModel1,
                     std::shared_ptr<CDDComponents> ComponentModel2,
                     const platform::hart::DDMenu& UploadVariableMenu1,
                     const platform::hart::DDMenu& UploadVariableMenu2);
    /// True when both data sets hold the same values. False without menus, for menus of
    /// different length or when one menu lacks a variable of the other; errors of the worker
    /// databases and kernels reach the caller.
    bool Compare();
    /// Forgets the system tag, the sets and the menus; the event sink stays.
    void ReleaseCompare();

    /// Index 0 gives set 1, 1 gives set 2, any other nothing.
    std::shared_ptr<CDDComponents> ComponentModel(std::int16_t Index) const;
    /// Index 0 gives menu 1, 1 gives menu 2, any other nothing.
    const platform::hart::DDMenu* UploadMenu(std::int16_t Index) const;

    /// The frame's notices; nullptr sends none.
    void EventSink(std::shared_ptr<platform::fdt::IDtmEvents> sink) {
        m_EventSink = std::move(sink);
    }

private:
    bool CompareDataSets(CDDComponents& setX, const platform::hart::DDMenu& menuX,
                         CDDComponents& setY, const platform::hart::DDMenu& menuY);
    void reportFailure(const char* check, const std::string& name) const;

    std::unique_ptr<platform::hart::DDMenu> m_Menu1;
    std::unique_ptr<platform::hart::DDMenu> m_Menu2;
    std::shared_ptr<CDDComponents> m_Components1;
    std::shared_ptr<CDDComponents> m_Components2;
    std::string m_systemTag;
    std::shared_ptr<platform::fdt::IDtmEvents> m_EventSink;
};

} // namespace lib
