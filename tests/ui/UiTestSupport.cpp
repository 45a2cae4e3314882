/*
 * Checks a window's layout against a table of Placement entries. Each named child must exist and
 * have the expected geometry, and, where a text is given, the expected caption. A missing child is
 * reported as a failure, and the remaining entries are still checked.
 */
#include "UiTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

namespace veyra::test {

void ExpectPlacements(const QWidget& root, const std::vector<Placement>& placements)
{
    for (const Placement& p : placements) {
        const auto* widget = root.findChild<const QWidget*>(QString::fromLatin1(p.name));
        if (widget == nullptr) {
            ADD_FAILURE() << p.name << " is missing";
            continue;
        }
        EXPECT_EQ(widget->geometry(), p.geometry) << p.name;
        if (p.text == nullptr)
            continue;
        QString text;
        // Only labels, buttons and line edits have their text read; for any other widget the text
        // stays empty, so only an empty expected text can match.
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            text = label->text();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            text = edit->text();
        EXPECT_EQ(text.toStdString(), p.text) << p.name;
    }
}

} // namespace veyra::test
