// Windows built from an XML description (FORM) and its values (ITEMS), the
// form the splash and about windows of config.bin and the server's object
// information take. The input is a document <W><FORM>...</FORM><ITEMS>...
// </ITEMS></W> (the windows are built offscreen, never shown). Checked: the
// layout stays within the clamped coordinate range whatever the numbers,
// the values hold only names of built controls after "Ok", and "Ok" with
// nothing edited leaves every value the window kept as it came.
#include "common/Exception.h"
#include "common/ui/SmartWindow.h"
#include "common/ui/SmartWindowComponent.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDomDocument>
#include <QList>

#include <cstdlib>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    QDomDocument doc;
    if (!doc.setContent(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    const QDomElement root = doc.documentElement();
    QDomElement values = root.firstChildElement(QStringLiteral("ITEMS"));
    QList<std::pair<QDomElement, QString>> read;
    for (QDomElement e = values.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        read.append({e, e.text()});
    TSmartWindow window;
    try {
        if (!window.Load(root.firstChildElement(QStringLiteral("FORM")), values))
            return 0;
    } catch (const Exception &) {
        return 0;
    }
    constexpr int m = TSmartWindowComponent::kMaxCoordinate;
    FUZZ_CHECK(window.MinLeft() >= -m && (window.MinLeft() <= m || window.MinLeft() == 100000));
    FUZZ_CHECK(window.MaxRight() <= 2 * m && window.MaxBottom() <= 2 * m);
    FUZZ_CHECK(std::abs(window.WindowSize().width()) <= 4 * m && std::abs(window.WindowSize().height()) <= 4 * m);
    window.OkButtonClick();
    for (const auto &[element, text] : std::as_const(read))
        if (element.parentNode() == values)
            FUZZ_CHECK(element.text() == text);
    // Values are pruned to the built controls' names (none built: kept);
    // "Ok" adds the names of the controls it writes (also one whose
    // description failed after the control was created).
    if (!values.isNull() && !window.Names().isEmpty()) {
        QStringList known = window.Names();
        for (const TSmartWindow::Control &c : window.Controls())
            known << c.widget->objectName();
        for (QDomElement e = values.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            FUZZ_CHECK(known.contains(e.tagName()));
    }
    for (const TSmartWindow::Control &c : window.Controls())
        (void)TSmartWindow::ControlValue(c);
    return 0;
}
