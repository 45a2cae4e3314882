#pragma once
// Where the remembered password lives: the desktop's secret store. The settings file holds it only until
// the store has confirmed that it keeps it, so a desktop without a secret store never loses it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace veyra {

struct Settings;

// Every answer comes later, on the user-interface thread: no call waits for the store, so no handler is
// held up by a slow or absent secret service.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // Answers with the remembered password, or nothing when none is remembered or the store cannot be used.
    virtual void Load(std::function<void(std::optional<std::string>)> done) = 0;
    // Remembers the password (an empty one forgets it); answers true once the store holds it.
    virtual void Save(const std::string& password, std::function<void(bool)> done) = 0;
};

// The desktop's secret store through QtKeychain. Without a session bus (none named, none in the runtime
// folder) there is no store: the bus library is not asked to look for or start one.
class KeychainPasswordStore : public PasswordStore {
public:
    explicit KeychainPasswordStore(std::string service = "Veyra");
    ~KeychainPasswordStore() override;
    KeychainPasswordStore(const KeychainPasswordStore&) = delete;
    KeychainPasswordStore& operator=(const KeychainPasswordStore&) = delete;

    void Load(std::function<void(std::optional<std::string>)> done) override;
    void Save(const std::string& password, std::function<void(bool)> done) override;

    // For the client's end: gives the jobs still under way up to `limitMs` milliseconds to answer,
    // handling the event loop's other events but no user input meanwhile. A password saved or forgotten
    // just before the client ends would otherwise go with its job, and a forgotten one would come back at
    // the next start.
    void Finish(int limitMs = 3000);

private:
    std::string service_;
    int running_ = 0; // jobs started and not yet answered
    // Owns the running jobs: when the store goes, they go without answering.
    std::unique_ptr<QObject> jobs_;
    // False when no session bus can be reached: every job then fails at once, without asking.
    bool storeReachable_ = false;
};

// At start-up, after the settings file was read. A password found in the file is used for this run and
// handed to the store; the file gives it up once the store has confirmed. Otherwise the store's password,
// if any, arrives later and is taken unless the player has saved one meanwhile; `taken` is called then.
void LoadRememberedPassword(Settings& settings, PasswordStore& store, const std::string& settingsPath,
                            std::function<void()> taken = {});

// The dialogs' save: the settings file at once (the password included while the store does not hold
// it), then the password to the store, and the file once more without it when the store confirms.
void SaveSettingsAndPassword(Settings& settings, PasswordStore& store, const std::string& settingsPath);

} // namespace veyra
