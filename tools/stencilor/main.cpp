#include "stencilor/Batch.h"
#include "stencilor/FrmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

// Decoders warn about what they skip in a damaged file; the batch form promises a single line of its
// own per failure, so only Qt's critical and fatal messages get through.
void KeepOnlySerious(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && defaultHandler != nullptr)
        defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1) {
        // No window, so no display is needed either.
        QCoreApplication app(argc, argv);
        defaultHandler = qInstallMessageHandler(KeepOnlySerious);
        QTextStream errors(stderr);
        return veyra::stencilor::RunBatch(QCoreApplication::arguments().mid(1), errors, isatty(STDERR_FILENO) == 1);
    }
    QApplication app(argc, argv);
    // The build writes the game's icon beside the program.
    QApplication::setWindowIcon(QIcon(QCoreApplication::applicationDirPath() + QStringLiteral("/stencilor.png")));
    veyra::stencilor::FrmMain window;
    window.show();
    return app.exec();
}
