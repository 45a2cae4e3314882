#include "ui/PasswordStore.h"

#include "shell/Settings.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace veyra {
namespace {

const QString Key = QStringLiteral("LoginPassword");
constexpr int JobTimeoutMs = 5000;

// Runs the job to its end (or the time limit); true when it finished without an error.
bool RunJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setKey(Key);
    bool finished = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(JobTimeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return finished && job.error() == QKeychain::NoError;
}

} // namespace

std::optional<std::string> KeychainPasswordStore::Load()
{
    auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(service_));
    std::optional<std::string> password;
    if (RunJob(*job))
        password = job->textData().toLatin1().toStdString();
    job->deleteLater();
    return password;
}

void KeychainPasswordStore::Save(const std::string& password)
{
    if (password.empty()) {
        auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(service_));
        RunJob(*job);
        job->deleteLater();
        return;
    }
    auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service_));
    job->setTextData(QString::fromLatin1(password.data(), static_cast<qsizetype>(password.size())));
    RunJob(*job);
    job->deleteLater();
}

void LoadRememberedPassword(Settings& settings, PasswordStore& store, const std::string& settingsPath)
{
    if (!settings.LoginPassword.empty()) {
        store.Save(settings.LoginPassword);
        SaveSettings(settings, settingsPath);
        return;
    }
    settings.LoginPassword = store.Load().value_or("");
}

} // namespace veyra
