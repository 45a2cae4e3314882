/*
 * Passes the path, decoded from the local 8-bit encoding, to QProcess::startDetached.
 */
#include "net/QtPlatform.h"

#include <QProcess>

namespace veyra {

void StartProgramDetached(const std::string& path)
{
    QProcess::startDetached(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())), {});
}

} // namespace veyra
