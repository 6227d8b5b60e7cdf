#pragma once
// Composite formatting with numbered placeholders, the one helper every
// formatted text goes through: "{0}", "{1}", "{0:0.00}", "{0:D2}", "{0:X8}",
// "{{" and "}}" for literal braces.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class FormatArg {
  public:
    using Value = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string>;
    FormatArg() = default;
    FormatArg(bool v) : value_(v) {}
    FormatArg(int v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long v) : value_(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long long v) : value_(static_cast<std::uint64_t>(v)) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
    FormatArg(std::string v) : value_(std::move(v)) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}

    const Value& value() const { return value_; }
    // The value with a format pattern ("0.00", "D2", "X8"...) applied.
    std::string ToString(std::string_view pattern = {}) const;

  private:
    Value value_;
};

class TextFormat {
  public:
    // Fills the placeholders; a placeholder past the arguments, or a lone
    // brace, is a format error (std::invalid_argument with the format text).
    static std::string Format(std::string_view format, const std::vector<FormatArg>& args);
    static std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
        return Format(format, std::vector<FormatArg>(args));
    }
};
