#include "ui/PasswordStore.h"

#include "shell/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <sys/stat.h>

#include <cstdlib>

namespace veyra {
namespace {

const QString Key = QStringLiteral("LoginPassword");

QString ToQString(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Starts the job under `owner` and calls `done` with it when it has finished; the job deletes itself after.
// `running` counts it until then.
void Run(QKeychain::Job* job, QObject* owner, int& running, std::function<void(const QKeychain::Job&)> done)
{
    job->setKey(Key);
    ++running;
    QObject::connect(job, &QKeychain::Job::finished, owner,
                     [&running, done = std::move(done)](QKeychain::Job* finished) {
                         --running;
                         done(*finished);
                     });
    job->start();
}

// Calls answer from the event loop, as a job's answer would come; not at all once owner is gone.
void AnswerLater(QObject* owner, std::function<void()> answer)
{
    QMetaObject::invokeMethod(owner, std::move(answer), Qt::QueuedConnection);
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

// Whether a session bus can be reached without starting one: the address the desktop gives, or the bus
// socket in the user's runtime folder. Without either there is no secret service to ask, and asking would
// make the bus library look for a bus by starting a helper, and a bus of its own if it finds none (a
// daemon left running after the game): tens of milliseconds of the start-up's window thread for nothing.
bool SessionBusGiven()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    struct stat status {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

} // namespace

KeychainPasswordStore::KeychainPasswordStore(std::string service)
    : service_(std::move(service)), jobs_(std::make_unique<QObject>()), storeReachable_(SessionBusGiven())
{
}

KeychainPasswordStore::~KeychainPasswordStore() = default;

void KeychainPasswordStore::Load(std::function<void(std::optional<std::string>)> done)
{
    if (!storeReachable_) {
        AnswerLater(jobs_.get(), [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    Run(new QKeychain::ReadPasswordJob(ToQString(service_), jobs_.get()), jobs_.get(), running_,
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
    if (!storeReachable_) {
        AnswerLater(jobs_.get(), [done = std::move(done)] { done(false); });
        return;
    }
    if (password.empty()) {
        // Forgetting what is not there has succeeded as well.
        Run(new QKeychain::DeletePasswordJob(ToQString(service_), jobs_.get()), jobs_.get(), running_,
            [done = std::move(done)](const QKeychain::Job& job) {
                done(job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
            });
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(ToQString(service_), jobs_.get());
    job->setTextData(ToQString(password));
    Run(job, jobs_.get(), running_,
        [done = std::move(done)](const QKeychain::Job& finished) { done(finished.error() == QKeychain::NoError); });
}

void KeychainPasswordStore::Finish(int limitMs)
{
    const QDeadlineTimer deadline(limitMs);
    // Wakes the wait below at the deadline if no answer does.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(limitMs);
    while (running_ > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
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
