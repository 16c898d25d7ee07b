/*
 * Builds registry text from the DTM's key followed directly by the caller's value lines, and
 * overlays it on the current registry.
 */
#include "frame/DtmSettings.h"

#include "platform/registry/Registry.h"

namespace frame {

DtmSettings::DtmSettings(const std::string& values)
    : m_registry(platform::registry::Registry::current()->overlaid(
          "Windows Registry Editor Version 5.00\r\n\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly\\HART\\DTMs\\KV_H__301]\r\n" +
              values,
          "fdtframe.reg")) {}

} // namespace frame
