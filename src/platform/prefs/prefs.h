#pragma once
// The persistent store of named 32-bit integers. An absent key reads 0.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sky {

class Prefs {
public:
    virtual ~Prefs() = default;
    virtual int32_t getInt(std::string_view key) const = 0;
    virtual void setInt(std::string_view key, int32_t value) = 0;
    // Everything written so far reaches permanent storage before this returns.
    virtual void flush() = 0;
};

class MemoryPrefs final : public Prefs {
public:
    int32_t getInt(std::string_view key) const override {
        auto it = values_.find(std::string(key));
        return it == values_.end() ? 0 : it->second;
    }
    void setInt(std::string_view key, int32_t value) override { values_[std::string(key)] = value; }
    void flush() override {}

private:
    std::map<std::string, int32_t> values_;
};

}  // namespace sky
