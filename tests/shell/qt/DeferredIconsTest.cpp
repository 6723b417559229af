/*
 * Compares the icons of the installed deferred style with those of an untouched style of the same
 * name. For a handful of standard icons, the null state, the available sizes and the drawn pixels
 * must agree, and installing twice must leave the first installed style in place.
 */
#include "shell/qt/DeferredIcons.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>
#include <memory>

using namespace korva;

TEST(DeferredStandardIcons, StandardIconsDrawAsTheStyleDrawsThem) {
    auto& app = *static_cast<QApplication*>(QCoreApplication::instance());
    // Read before the install, so that the reference style is created from the name of the style
    // that was in use until then.
    const QString name = QApplication::style()->name();
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
    ASSERT_TRUE(plain);
    installDeferredStandardIcons(app);
    QStyle* installed = QApplication::style();
    installDeferredStandardIcons(app); // a second start keeps the style it found
    EXPECT_EQ(QApplication::style(), installed);

    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_ArrowLeft, QStyle::SP_ArrowRight, QStyle::SP_FileDialogDetailedView,
          QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOpenButton}) {
        SCOPED_TRACE(static_cast<int>(which));
        const QIcon deferred = installed->standardIcon(which);
        const QIcon expected = plain->standardIcon(which);
        EXPECT_EQ(deferred.isNull(), expected.isNull());
        EXPECT_EQ(deferred.availableSizes(), expected.availableSizes());
        for (const int size : {16, 24}) {
            const QImage got = deferred.pixmap(size, size).toImage();
            const QImage want = expected.pixmap(size, size).toImage();
            ASSERT_FALSE(want.isNull());
            // QImage comparison also fails on differing formats, so the drawn image is first
            // brought to the expected one's format.
            EXPECT_EQ(got.convertToFormat(want.format()), want);
        }
        // A copy of the icon (as a button keeps it) draws the same.
        const QIcon copy = deferred;
        EXPECT_EQ(copy.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                  expected.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
    }
}
