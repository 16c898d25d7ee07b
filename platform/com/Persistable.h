#pragma once

#include "platform/com/IUnknown.h"

#include <string>

namespace platform::com {

class PropertyBag;

/// An object that saves itself into a property bag and loads itself from one. A bag holds such
/// an object as a value: it keeps the object's ProgID and what the object wrote into a bag of its
/// own, and every read of the value makes a new object of that class (through the class
/// registry) and has it load those properties.
class Persistable : public virtual IUnknown {
public:
    /// The ProgID under which the class registry makes an empty object of this class.
    virtual std::string PersistProgID() const = 0;
    /// Loads the object from `bag`; a value it cannot take raises, naming the key.
    virtual void Class_ReadProperties(const PropertyBag& bag) = 0;
    /// Saves the object into `bag`.
    virtual void Class_WriteProperties(PropertyBag& bag) = 0;
};

} // namespace platform::com
