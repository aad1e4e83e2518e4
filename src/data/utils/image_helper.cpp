/*
 * Builds the path of a randomly chosen shipped picture.
 */
#include "image_helper.h"

#include <QRandomGenerator>

namespace orvel::ImageHelper {

// bounded(9) returns 0 to 8 inclusive.
QString randomAssetUrl()
{
    return QStringLiteral("assets/r") + QString::number(QRandomGenerator::global()->bounded(9)) +
           QStringLiteral(".jpeg");
}

} // namespace orvel::ImageHelper
