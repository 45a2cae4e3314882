#include "stencilor/Batch.h"
#include "stencilor/FrmMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QIcon>
#include <QTextStream>

#include <cstdio>
#include <cstring>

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
    // --window (first) keeps the window for the paths that follow: the desktop's "Open With".
    const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
    if (argc > 1 && !window) {
        // No window, so no display is needed either.
        QCoreApplication app(argc, argv);
        defaultHandler = qInstallMessageHandler(KeepOnlySerious);
        QTextStream errors(stderr);
        QTextStream output(stdout);
        return veyra::stencilor::RunBatch(QCoreApplication::arguments().mid(1), errors, isatty(STDERR_FILENO) == 1,
                                          &output);
    }
    QApplication app(argc, argv);
    // Desktops match the window to the menu entry (and its icon) by the entry's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.veyra.Stencilor"));
    // The build writes the game's icon beside the program; an installed one finds it in the icon theme.
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/stencilor.png");
    QApplication::setWindowIcon(QFileInfo::exists(besideProgram) ? QIcon(besideProgram)
                                                                 : QIcon::fromTheme(QStringLiteral("veyra")));
    veyra::stencilor::FrmMain form;
    form.show();
    const QStringList paths = QCoreApplication::arguments().mid(2);
    if (window && !paths.isEmpty())
        form.MaskDropped(paths);
    return app.exec();
}
