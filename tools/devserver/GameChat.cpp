// Chat and typed commands: talking, shouting and acting, the description, \WHO, \STATS and \HELP, and
// the statistics a client asks for.
#include "devserver/Game.h"
#include "devserver/GameText.h"

#include <algorithm>

namespace veyra::devserver {
namespace {

// The most a client's typed line carries after its one prefix character.
constexpr std::size_t MaxChatLength = MaxCommandLength - 1;
constexpr std::size_t MaxDescriptionLength = 299;

} // namespace

void Game::OnStatsRequest(Session& s, std::string_view)
{
    SendVitals(s);
    SendLevels(s);
    SendAttributes(s);
}

void Game::OnDescription(Session& s, std::string_view body)
{
    s.acc.description = CleanText(body, MaxDescriptionLength);
    SaveAccount(s);
}

void Game::OnTypedCommand(Session& s, std::string_view body)
{
    std::string_view word = body.substr(0, body.find(' '));
    if (EqualNoCase(word, "WHO")) {
        std::vector<std::string> names;
        for (const auto& [conn, other] : sessions_)
            if (other.loggedIn)
                names.push_back(other.acc.name);
        Notice(s, N(static_cast<long long>(names.size())) + (names.size() == 1 ? " player" : " players") + " online:");
        // Ten names a line, fewer where long names would not fit a notice: a name is never cut.
        std::string line;
        int onLine = 0;
        for (const std::string& name : names) {
            if (onLine == 10 || (onLine > 0 && line.size() + 2 + name.size() > MaxNoticeLength)) {
                Notice(s, line);
                line.clear();
                onLine = 0;
            }
            line += (onLine > 0 ? ", " : "") + name;
            ++onLine;
        }
        if (onLine > 0)
            Notice(s, line);
    } else if (EqualNoCase(word, "STATS")) {
        const Stats st = StatsOf(s.acc);
        static const char* races[4] = {"Terran male", "Terran female", "Trrl male", "Trrl female"};
        // The stored race comes from the database file, which may have been edited by hand.
        const char* race = s.acc.race >= 1 && s.acc.race <= 4 ? races[s.acc.race - 1] : "unknown race";
        Notice(s, s.acc.name + ", " + race + ", level " + N(1 + s.acc.fightingExp / 100) + ".", 0, 255, 255, true);
        Notice(s, "Health " + N(s.acc.hp) + "/" + N(st.maxHp) + ", energy " + N(s.acc.energy) + "/" + N(st.maxEnergy) +
                      ", stamina " + N(s.acc.stamina) + "/" + N(st.maxStamina) + ", credits " + N(s.acc.credits) + ".");
        Notice(s, "STR " + N(st.str) + ", DEX " + N(st.dex) + ", FIT " + N(st.fit) + ", MET " + N(st.met) + ", Luc " +
                      N(st.luc) + ", Int " + N(st.intel) + "; hit " + N(st.minHit) + " to " + N(st.maxHit) +
                      ", defense " + N(st.def) + ".");
    } else if (EqualNoCase(word, "ARENA")) {
        OpenArena(s);
    } else if (EqualNoCase(word, "DESC")) {
        OnDescription(s, body.substr(word.size())); // the bare command clears; with a text it is taken above
    } else if (EqualNoCase(word, "HELP")) {
        Notice(s, "Commands: \\WHO, \\STATS, \\ARENA, \\DESC text, \\HELP.");
        Notice(s, "Talk to your map by typing; -text shouts to everyone; :text acts.");
    } else {
        Notice(s, "Unknown command. Type \\HELP for the list.");
    }
}

void Game::OnTalk(Session& s, std::string_view body)
{
    const std::string text = CleanText(body, MaxChatLength);
    if (text.empty() || !s.charIndex)
        return;
    ToMapPlayers(chars_.at(s.charIndex).map,
                 "@" + s.acc.name + ": " + text + "~" + N(TalkColour.r) + "~" + N(TalkColour.g) + "~" + N(TalkColour.b) + "~0");
}

void Game::OnShout(Session& s, std::string_view body)
{
    const std::string text = CleanText(body, MaxChatLength);
    if (text.empty())
        return;
    for (const auto& [conn, other] : sessions_)
        if (other.loggedIn && other.phase != Phase::Closing)
            Send(other, "@" + s.acc.name + " shouts: " + text + "~" + N(ShoutColour.r) + "~" + N(ShoutColour.g) + "~" +
                            N(ShoutColour.b) + "~1");
}

void Game::OnEmote(Session& s, std::string_view body)
{
    const std::string text = CleanText(body, MaxChatLength);
    if (text.empty())
        return;
    ToMapPlayers(chars_.at(s.charIndex).map, "@* " + s.acc.name + " " + text + "~" + N(EmoteColour.r) + "~" +
                                                 N(EmoteColour.g) + "~" + N(EmoteColour.b) + "~0");
}

} // namespace veyra::devserver
