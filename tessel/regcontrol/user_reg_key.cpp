// CUserRegKey over the settings store.
#include "tessel/regcontrol/user_reg_key.h"

namespace tessel {

// Guards one settings key with an open flag: Create or Open sets it, Close clears it, and reads
// and writes give false while it is clear, without touching the store.
CUserRegKey::CUserRegKey(std::string path) : key_(std::move(path)) {}

bool CUserRegKey::Create()
{
    // create() runs only when the key does not exist yet; when both fail the flag turns false,
    // even if it was true before.
    open_ = key_.exists() || key_.create();
    return open_;
}

bool CUserRegKey::Open()
{
    open_ = key_.exists();
    return open_;
}

void CUserRegKey::Close()
{
    open_ = false;
}

bool CUserRegKey::WriteDword(const std::string& name, std::uint32_t value)
{
    return open_ && key_.setDword(name, value);
}

bool CUserRegKey::WriteString(const std::string& name, const std::string& value)
{
    return open_ && key_.setString(name.substr(0, 511), value.substr(0, 511));
}

bool CUserRegKey::ReadDword(const std::string& name, std::uint32_t& value) const
{
    if (!open_)
        return false;
    const auto v = key_.getDword(name);
    if (v)
        value = *v;
    return v.has_value();
}

bool CUserRegKey::ReadString(const std::string& name, std::string& value) const
{
    if (!open_)
        return false;
    const auto v = key_.getString(name);
    if (v)
        value = v->substr(0, 4095);
    return v.has_value();
}

}  // namespace tessel
