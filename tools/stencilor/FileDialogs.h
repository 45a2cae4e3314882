#pragma once

// The open and save dialogs of the mask tool, behind an interface so that the window's command can be
// driven without them.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace veyra::stencilor {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // `filter` lists "description|pattern" pairs joined by "|"; `filterIndex` counts from 1, and an
    // index past the last entry selects the first. Nothing is returned when the user cancels.
    virtual std::optional<QString> ShowOpen(QWidget* parent, const QString& filter, int filterIndex) = 0;
    virtual std::optional<QString> ShowSave(QWidget* parent, const QString& proposedPath, const QString& filter,
                                            int filterIndex) = 0;
};

// The real dialogs. Saving over an existing file asks first.
class QtFileDialogs final : public FileDialogs {
public:
    std::optional<QString> ShowOpen(QWidget* parent, const QString& filter, int filterIndex) override;
    std::optional<QString> ShowSave(QWidget* parent, const QString& proposedPath, const QString& filter,
                                    int filterIndex) override;
};

// Turns "description|pattern" pairs into the name filters Qt's dialog shows. Qt takes the patterns
// from the brackets that end a filter, so a description that does not already end in its own patterns
// in brackets gets them added; ";" between patterns becomes a blank.
QStringList NameFilters(const QString& filter);

} // namespace veyra::stencilor
