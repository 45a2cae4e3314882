#include "ui/PasswordStore.h"

#include "shell/Settings.h"

#include <QObject>
#include <qt6keychain/keychain.h>

namespace veyra {
namespace {

const QString Key = QStringLiteral("LoginPassword");

QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Starts the job under `owner` and calls `done` with it when it has finished; the job deletes itself after.
void Run(QKeychain::Job* job, QObject* owner, std::function<void(const QKeychain::Job&)> done)
{
    job->setKey(Key);
    QObject::connect(job, &QKeychain::Job::finished, owner,
                     [done = std::move(done)](QKeychain::Job* finished) { done(*finished); });
    job->start();
}

// Asks the store to hold the password; once it confirms, the file is written again and leaves it out.
void MovePasswordToStore(Settings& settings, PasswordStore& store, const std::string& settingsPath)
{
    const std::string password = settings.LoginPassword;
    store.Save(password, [&settings, settingsPath, password](bool held) {
        if (!held)
            return; // the file keeps it
        settings.PasswordInStore = password;
        if (settings.LoginPassword == password)
            SaveSettings(settings, settingsPath);
    });
}

} // namespace

KeychainPasswordStore::KeychainPasswordStore(std::string service)
    : service_(std::move(service)), jobs_(std::make_unique<QObject>())
{
}

KeychainPasswordStore::~KeychainPasswordStore() = default;

void KeychainPasswordStore::Load(std::function<void(std::optional<std::string>)> done)
{
    Run(new QKeychain::ReadPasswordJob(ToQString(service_), jobs_.get()), jobs_.get(),
        [done = std::move(done)](const QKeychain::Job& job) {
            if (job.error() != QKeychain::NoError) {
                done(std::nullopt);
                return;
            }
            done(static_cast<const QKeychain::ReadPasswordJob&>(job).textData().toLatin1().toStdString());
        });
}

void KeychainPasswordStore::Save(const std::string& password, std::function<void(bool)> done)
{
    if (password.empty()) {
        // Forgetting what is not there has succeeded as well.
        Run(new QKeychain::DeletePasswordJob(ToQString(service_), jobs_.get()), jobs_.get(),
            [done = std::move(done)](const QKeychain::Job& job) {
                done(job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
            });
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(ToQString(service_), jobs_.get());
    job->setTextData(ToQString(password));
    Run(job, jobs_.get(),
        [done = std::move(done)](const QKeychain::Job& finished) { done(finished.error() == QKeychain::NoError); });
}

void LoadRememberedPassword(Settings& settings, PasswordStore& store, const std::string& settingsPath,
                            std::function<void()> taken)
{
    if (!settings.LoginPassword.empty()) {
        MovePasswordToStore(settings, store, settingsPath);
        return;
    }
    store.Load([&settings, taken = std::move(taken)](std::optional<std::string> password) {
        if (!password || password->empty() || !settings.LoginPassword.empty())
            return;
        settings.LoginPassword = *password;
        settings.PasswordInStore = *password;
        if (taken)
            taken();
    });
}

void SaveSettingsAndPassword(Settings& settings, PasswordStore& store, const std::string& settingsPath)
{
    SaveSettings(settings, settingsPath);
    if (settings.LoginPassword != settings.PasswordInStore)
        MovePasswordToStore(settings, store, settingsPath);
}

} // namespace veyra
