#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::com {

/// A GUID (class id, interface id, instance id). The bytes are kept in the order of the text
/// form, so the text "{00112233-4455-6677-8899-AABBCCDDEEFF}" has bytes 00 11 22 ... FF.
class Guid {
public:
    /// Fills the buffer with random bytes.
    using RandomSource = std::function<void(std::span<std::uint8_t, 16>)>;

    Guid() noexcept = default; ///< the nil GUID
    explicit Guid(const std::array<std::uint8_t, 16>& bytes) noexcept : m_bytes(bytes) {}

    /// A new random (version 4) GUID from the process's random source.
    static Guid create();
    /// A version 4 GUID made of these random bytes (version and variant bits are set).
    static Guid fromRandomBytes(std::array<std::uint8_t, 16> bytes) noexcept;
    /// Replaces the random source of create() for the whole process; an empty function puts the
    /// operating system's source back. Tests use it to get the same GUIDs on every run.
    static void setRandomSource(RandomSource source);

    /// Reads "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" with or without braces, in any case; nullopt
    /// for any other text.
    static std::optional<Guid> parse(std::string_view text) noexcept;

    /// The 36-character upper-case text, without braces.
    std::string toString() const;
    /// The 38-character upper-case text in braces, as class ids are written.
    std::string toBracedString() const;

    const std::array<std::uint8_t, 16>& bytes() const noexcept { return m_bytes; }
    bool isNil() const noexcept { return *this == Guid(); }

    bool operator==(const Guid&) const noexcept = default;
    auto operator<=>(const Guid&) const noexcept = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace platform::com

template <> struct std::hash<platform::com::Guid> {
    std::size_t operator()(const platform::com::Guid& guid) const noexcept {
        std::uint64_t hash = 14695981039346656037ull;
        for (const std::uint8_t byte : guid.bytes())
            hash = (hash ^ byte) * 1099511628211ull;
        return static_cast<std::size_t>(hash);
    }
};
