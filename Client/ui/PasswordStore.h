#pragma once
// Where the remembered password lives: the desktop's secret store, never the settings file.
#include <optional>
#include <string>

namespace veyra {

struct Settings;

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // The remembered password, or nothing when none is remembered or the store cannot be used.
    virtual std::optional<std::string> Load() = 0;
    // Remembers the password (an empty one forgets it). Failure means "not remembered".
    virtual void Save(const std::string& password) = 0;
};

// The desktop's secret store through QtKeychain. Each call waits for its job, at most a few seconds.
class KeychainPasswordStore : public PasswordStore {
public:
    explicit KeychainPasswordStore(std::string service = "Veyra") : service_(std::move(service)) {}
    std::optional<std::string> Load() override;
    void Save(const std::string& password) override;

private:
    std::string service_;
};

// At start-up, after the settings file was read: a clear-text password found there is used for this run,
// moved into the store and blanked in the file; otherwise the store's password, if any, is used.
void LoadRememberedPassword(Settings& settings, PasswordStore& store, const std::string& settingsPath);

} // namespace veyra
