// Shows the connect dialog and the main window side by side for a while, so that a screenshot of the
// screen can be taken and compared with the layout (not run by ctest).
#include "ui/FrmMain.h"
#include "ui/frmCon.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    veyra::Settings settings;
    settings.LoginName = "Zed";
    settings.LoginPassword = "secret";
    settings.ServerPort = 7777;
    veyra::ProtocolContext context;
    context.settings = &settings;

    // Deletes itself when closed, as it does in the client.
    auto* con = new veyra::frmCon(veyra::ConnectDialogContext{&context, nullptr, "/dev/null", {}});
    con->move(10, 10);
    con->show();
    con->Label1->show();
    con->ServerIPtxt->show();

    veyra::FrmMain main(veyra::FrmMainContext{});
    main.move(310, 10);
    main.SetMapName("Port Veyra <North>");
    veyra::AppendChatLine(main.RecTxt, "Welcome to Veyra!", 0, 200, 255, true);
    veyra::AppendChatLine(main.RecTxt, "Zed: <b>hello</b> there", 0, 0, 0, false);
    veyra::AppendChatLine(main.RecTxt, "You feel stronger.", 255, 0, 0, true);
    veyra::AppendChatLine(main.RecTxt, "Current FPS: 60", 180, 180, 0, true);
    main.show();

    const int ms = argc > 1 ? std::atoi(argv[1]) : 4000;
    QTimer::singleShot(ms, &app, &QApplication::quit);
    return app.exec();
}
