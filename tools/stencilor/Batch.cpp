#include "stencilor/Batch.h"

#include "stencilor/Graphics.h"

#include <QTextStream>

namespace veyra::stencilor {

int RunBatch(const QStringList& arguments, QTextStream& errors)
{
    const QString usage = QStringLiteral("usage: stencilor [INPUT [OUTPUT]]  (without arguments the window opens)");
    if (arguments.size() == 1 && (arguments[0] == u"--help" || arguments[0] == u"-h")) {
        errors << usage << Qt::endl;
        return BatchDone;
    }
    if (arguments.isEmpty() || arguments.size() > 2 || arguments[0].isEmpty() ||
        (arguments.size() == 2 && arguments[1].isEmpty())) {
        errors << usage << Qt::endl;
        return BatchUsage;
    }

    const QString& input = arguments[0];
    const QString output = arguments.size() == 2 ? arguments[1] : ProposeMaskPath(input);
    QString why;
    const std::optional<QImage> picture = LoadPicture(input, &why);
    if (!picture) {
        errors << QStringLiteral("stencilor: cannot read \"%1\": %2").arg(input, why) << Qt::endl;
        return BatchUnreadableInput;
    }
    QImage mask = NewMaskPicture(picture->width(), picture->height());
    if (mask.isNull()) {
        errors << QStringLiteral("stencilor: cannot make the mask of \"%1\": not enough memory").arg(input) << Qt::endl;
        return BatchUnwritableOutput;
    }
    MaskPixels(mask, *picture, std::int16_t(picture->height()), std::int16_t(picture->width()));
    if (!SavePicture(mask, output, &why)) {
        errors << QStringLiteral("stencilor: cannot write \"%1\": %2").arg(output, why) << Qt::endl;
        return BatchUnwritableOutput;
    }
    return BatchDone;
}

} // namespace veyra::stencilor
