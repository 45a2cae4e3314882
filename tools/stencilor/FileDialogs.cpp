/*
 * Wraps Qt's file dialog for opening and saving one file. Both Show methods build a modal dialog,
 * turn the "description|pattern" string into Qt name filters through NameFilters, select one
 * filter by its 1-based index, and run the dialog. They return the first selected path, or
 * nothing.
 */
#include "stencilor/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace veyra::stencilor {

namespace {

void ChooseFilter(QFileDialog& dialog, const QString& filter, int filterIndex)
{
    const QStringList filters = NameFilters(filter);
    if (filters.isEmpty())
        return;
    dialog.setNameFilters(filters);
    // An index outside 1 to the number of filters falls back to the first one. For example, index
    // 2 with one filter gives filters[0].
    dialog.selectNameFilter(filterIndex >= 1 && filterIndex <= filters.size() ? filters[filterIndex - 1] : filters[0]);
}

std::optional<QString> Run(QFileDialog& dialog)
{
    // A cancelled dialog and an accepted dialog with no selection both give nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

std::optional<QString> QtFileDialogs::ShowOpen(QWidget* parent, const QString& filter, int filterIndex)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    ChooseFilter(dialog, filter, filterIndex);
    return Run(dialog);
}

std::optional<QString> QtFileDialogs::ShowSave(QWidget* parent, const QString& proposedPath, const QString& filter,
                                               int filterIndex)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    ChooseFilter(dialog, filter, filterIndex);
    // The dialog opens in the proposed file's folder, and selectFile then fills in its name.
    dialog.setDirectory(QFileInfo(proposedPath).absolutePath());
    dialog.selectFile(proposedPath);
    return Run(dialog);
}

QStringList NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts are taken in pairs, so a trailing description without patterns is dropped. "BMP Files
    // (*.bmp)|*.bmp" becomes ["BMP Files (*.bmp)", "*.bmp"], and that description already ends in
    // "(*.bmp)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        // "*.a;*.b" becomes "*.a *.b", the form Qt expects inside the brackets.
        const QString patterns = QString(parts[i + 1]).replace(u';', u' ').simplified();
        if (description.endsWith(u'(' + patterns + u')'))
            filters << description;
        else
            filters << QStringLiteral("%1 (%2)").arg(description, patterns);
    }
    return filters;
}

} // namespace veyra::stencilor
