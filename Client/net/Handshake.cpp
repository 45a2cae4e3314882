/*
 * Checks the connect dialog's fields, starts a connection and reacts when it succeeds or fails.
 * RequestConnect records in CreatingCharacter which handshake is wanted, and SendLoginMessage
 * reads that flag later to choose between the login message and the new-character message plus
 * description, so RequestConnect must run first. OnConnected and HandleSocketError change the UI
 * only when there is one.
 */
#include "net/Handshake.h"

#include "net/Commands.h"
#include "shell/Numbers.h"

namespace veyra {

bool IsAllowedNameChar(int code)
{
    // Backspace is accepted before the range check, which would otherwise refuse it for being
    // below 32.
    if (code == 8)
        return true;
    if (code < 32 || code > 126)
        return false;
    return std::string_view("*\"/:<>?\\|").find(static_cast<char>(code)) == std::string_view::npos;
}

namespace {

bool AllAllowed(std::string_view text)
{
    // Widening through unsigned char gives characters from 128 up codes above 126, so they are
    // refused rather than read as negative.
    for (const char c : text)
        if (!IsAllowedNameChar(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

std::optional<std::string> ValidateConnectFields(std::string_view serverHost, std::string_view portText,
                                                 std::string_view password, std::string_view name)
{
    // The checks run in the dialog's order and only the first failure is reported: an empty
    // password with an overlong name reports the password.
    if (serverHost.empty())
        return "Server IP box is empty.";
    if (portText.empty())
        return "Port box is empty.";
    // A port no socket can use is refused here, before any attempt.
    if (const auto port = LeadingInt32(portText); !port || *port < 1 || *port > 65535)
        return InvalidPortMessage;
    if (password.empty())
        return "Password box is empty.";
    if (password.size() > 10)
        return "Password must be 10 characters or less.";
    if (!AllAllowed(password))
        return "Invalid Password.";
    if (name.empty())
        return "Name box is empty.";
    if (name.size() > 30)
        return "Name must be 30 characters or less.";
    if (!AllAllowed(name))
        return "Invalid Name.";
    return std::nullopt;
}

std::int32_t PortFromText(std::string_view portText)
{
    // Text with no leading number gives 0, and so does any value outside 0 to 65535: "70000" gives
    // 0.
    const std::int32_t port = LeadingInt32(portText).value_or(0);
    return port >= 0 && port <= 65535 ? port : 0;
}

void RequestConnect(ProtocolContext& context, bool creatingCharacter)
{
    // The flag is stored even when there is no socket, so a later SendLoginMessage still sees the
    // latest choice.
    context.protocol->CreatingCharacter = creatingCharacter;
    if (context.connection->Socket != nullptr)
        context.connection->Socket->Connect(context.settings->ServerHost, context.settings->ServerPort);
}

void SendLoginMessage(ProtocolContext& context)
{
    const Settings& s = *context.settings;
    const ProgramVersion& v = context.version;
    if (!context.protocol->CreatingCharacter) {
        SendData(*context.connection, LoginCommand(s.LoginName, s.LoginPassword, v.Major, v.Minor, v.Revision));
        return;
    }
    const NewCharacterChoice& choice = context.protocol->NewCharacter;
    SendData(*context.connection, NewCharacterCommand(s.LoginName, s.LoginPassword, choice.BodyNumber,
                                                      choice.AppearanceCode, v.Major, v.Minor, v.Revision));
    SendData(*context.connection, DescriptionCommand(choice.Description));
}

void OnConnected(ProtocolContext& context)
{
    // Connected is set before the UI check, so it holds even without a UI.
    context.connection->Connected = true;
    if (context.ui == nullptr)
        return;
    context.ui->UnloadConnectDialog();
    context.ui->UnloadNewCharDialog();
    if (context.connection->Socket != nullptr)
        if (const std::string encryption = context.connection->Socket->Encryption(); !encryption.empty())
            context.ui->ShowEncryption(encryption);
    context.ui->ShowMainWindow();
    context.ui->ShowMotdWindow();
}

void HandleSocketError(ProtocolContext& context, SocketErrorKind kind, const std::string& description)
{
    // Without a UI the error is dropped and the connect pointers are not reset.
    if (context.ui == nullptr)
        return;
    // Every failed attempt is over: the player reads why and may try again.
    context.ui->ShowMessageBox(kind == SocketErrorKind::Other ? description : ServerDownMessage);
    context.ui->ResetConnectPointers();
}

} // namespace veyra
