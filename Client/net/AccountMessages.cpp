/*
 * Handlers for the account and notice messages. Each receives the body that follows its dispatch
 * code, splits it on tildes where it has fields, and writes into the context's protocol state or
 * calls its ui, skipping the ui when it is null. The update handler also writes the updater's
 * settings file and may start the updater.
 */
#include "net/AccountMessages.h"

#include "net/Framing.h"
#include "shell/Ini.h"
#include "shell/Numbers.h"

#include <algorithm>
#include <array>
#include <optional>

namespace veyra {
namespace {

constexpr char Tilde = '~';
constexpr const char* LineBreak = "\r\n";

// An empty result makes HandleChatLine drop the whole line.
VEYRA_ALWAYS_INLINE std::optional<std::uint8_t> ColourField(const MessageFields& fields, int n)
{
    return LeadingByte(fields(n));
}

} // namespace

std::string WithoutControlCharacters(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        // Bytes 32 to 126 and every byte from 128 up are kept, while tab, CR, LF and DEL are
        // removed, so "a\r\nb" becomes "ab".
        if (code >= 32 && code != 127)
            clean.push_back(c);
    }
    return clean;
}

void HandleUpdateNotice(ProtocolContext& context, std::string_view body)
{
    const std::string url = WithoutControlCharacters(ReadField(1, body, Tilde));
    const std::string notice = WithoutControlCharacters(ReadField(2, body, Tilde));
    WriteSettings(context.appFolder + "Updater.ini", "INIT", {{"UpdateURL", url}, {"UpdateMessage", notice}});

    std::string folder = context.appFolder;
    // Trailing slashes are stripped so that exactly one joins folder and file: "/app//" gives
    // "/app/Renovo.exe".
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    const std::string updater = folder + "/Renovo.exe";
    // startProgram may be empty, and the updater is started only when it is set and the file
    // exists.
    if (context.startProgram && FileExists(updater, false))
        context.startProgram(updater);
}

void HandleChatLine(ProtocolContext& context, std::string_view body)
{
    // The colour and the weight nearly always come as four plain numbers after the text: read at once.
    if (const std::size_t textEnd = body.find(Tilde); textEnd != std::string_view::npos) {
        std::array<std::uint16_t, 4> plain{};
        // If the four fields after the text are not all plain numbers, the general field parser
        // below reads the message instead.
        if (PlainShortFields(body.substr(textEnd + 1), Tilde, plain)) {
            // A plain field's leading number is the field's whole number; a byte when below 256.
            if (std::max({plain[0], plain[1], plain[2], plain[3]}) > 255 || context.ui == nullptr)
                return;
            context.ui->AppendChatLine(std::string(body.substr(0, textEnd)), static_cast<std::uint8_t>(plain[0]),
                                       static_cast<std::uint8_t>(plain[1]), static_cast<std::uint8_t>(plain[2]),
                                       plain[3] != 0);
            return;
        }
    }
    const MessageFields fields(body, Tilde);
    const auto red = ColourField(fields, 2);
    const auto green = ColourField(fields, 3);
    const auto blue = ColourField(fields, 4);
    const auto bold = ColourField(fields, 5);
    if (!red || !green || !blue || !bold || context.ui == nullptr)
        return;
    context.ui->AppendChatLine(std::string(fields(1)), *red, *green, *blue, *bold != 0);
}

void HandleMotdLine(ProtocolContext& context, std::string_view body)
{
    // Each line goes after a CR LF, so the text starts with a line break, and the whole
    // accumulated text is sent to the window every time.
    context.protocol->MOTDText.append(LineBreak).append(body);
    if (context.ui != nullptr)
        context.ui->SetMotdText(context.protocol->MOTDText);
}

void HandleMessageBox(ProtocolContext& context, std::string_view body)
{
    if (context.ui != nullptr)
        context.ui->ShowMessageBox(std::string(body));
}

void HandleUserNumber(ProtocolContext& context, std::string_view body)
{
    // A body without a leading 16-bit number leaves UserNumber as it was.
    if (const auto number = LeadingInt16(body))
        context.protocol->UserNumber = *number;
}

} // namespace veyra
