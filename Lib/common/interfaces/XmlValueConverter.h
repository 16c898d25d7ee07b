#pragma once

#include "platform/com/ComError.h"
#include "platform/com/Variant.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::hart {
class DDVariable;
class IDDComponents;
} // namespace platform::hart

namespace platform::xml {
class Node;
}

namespace lib {

class CDDComponents;

/// What the common services and the kernel need of the FDT XML converter: values and variables
/// written into dialog and audit-trail documents, and a value read back from a dialog's reply.
/// The converter lives in the XML conversion folder above them and installs its maker when the
/// library is loaded; make() hands out a new converter that its caller owns.
class XmlValueConverter {
public:
    using Maker = std::function<std::unique_ptr<XmlValueConverter>()>;

    virtual ~XmlValueConverter() = default;

    static void install(Maker maker) { installed() = std::move(maker); }
    /// A new converter; ComError kCannotCreateObject when no converter is installed.
    static std::unique_ptr<XmlValueConverter> make() {
        if (!installed())
            throw platform::com::ComError(platform::com::kCannotCreateObject, "XmlValueConverter",
                                          "no XML converter is installed");
        return installed()();
    }

    /// The set whose language and DD texts the converter uses; nullptr unbinds it.
    virtual void SetComponentModel(const std::shared_ptr<platform::hart::IDDComponents>& Model) = 0;
    /// The same for a caller that knows the set only by its class.
    virtual void SetComponentSet(const std::shared_ptr<CDDComponents>& set) = 0;

    virtual std::string xmlConvertAttribute(const std::string& name,
                                            const platform::com::Variant& value) const = 0;
    virtual std::string
    xmlConvertDtmVariable(const platform::hart::DDVariable& variable, bool forceReadOnly,
                          const std::string& descriptor = std::string()) const = 0;
    virtual platform::com::Variant
    xmlGetVariableValue(const platform::xml::Node& element) const = 0;

    virtual std::string xmlAUTDeviceVariableEvents(
        const platform::hart::DDVariable& variable, const std::string& label,
        const platform::com::Variant& newValue,
        const platform::com::Variant& oldValue = platform::com::Variant::missing()) const = 0;
    virtual std::string xmlAUTInstanceVariableEvents(
        const platform::hart::DDVariable& variable, const std::string& label,
        const platform::com::Variant& newValue,
        const platform::com::Variant& oldValue = platform::com::Variant::missing()) const = 0;
    virtual std::string xmlAUTFunctionEvents(const std::string& text) const = 0;

private:
    static Maker& installed() {
        static Maker maker;
        return maker;
    }
};

} // namespace lib
