#pragma once

#include <memory>

namespace platform::com {

/// Root of every COM-like interface. Interfaces derive from it virtually, so that an object that
/// implements several of them still has exactly one IUnknown and can be held by any of them.
/// Asking for another interface is std::dynamic_pointer_cast; "Nothing" is nullptr.
class IUnknown {
public:
    virtual ~IUnknown() = default;

protected:
    IUnknown() = default;
    IUnknown(const IUnknown&) = default;
    IUnknown& operator=(const IUnknown&) = default;
};

using ObjectPtr = std::shared_ptr<IUnknown>;

/// QueryInterface: the object as interface I, or nullptr when it does not implement it.
template <class I, class T> std::shared_ptr<I> queryInterface(const std::shared_ptr<T>& object) {
    return std::dynamic_pointer_cast<I>(object);
}

} // namespace platform::com
