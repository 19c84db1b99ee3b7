// The server's object data answer (OBJDATA) into the object data window, as
// the history command loads it to read the tank sizes. Checked: the window
// shows exactly what the reader gives (or empty fields when it gives
// nothing), and the tank texts keep their previous values when no row was
// read.
#include "client/ViewObjDataDlg.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QLineEdit>
#include <QTextEdit>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    static TViewObjDataForm *form = new TViewObjDataForm;
    // Latin-1 reaches every character the answer's text can hold below 256;
    // the first byte picks UTF-8 instead for the rest.
    FuzzInput in(data, size);
    const bool utf8 = in.TakeBool();
    const QByteArray bytes = in.TakeRest();
    const QString answer = utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);

    form->LoadObjData(QStringLiteral("<OBJDATA><ROW><OBJID>1</OBJID><OBJTANK>before</OBJTANK>"
                                     "<OBJSUPPTANK>before2</OBJSUPPTANK></ROW></OBJDATA>"));
    const ObjDataTexts texts = ReadObjData(answer);
    form->LoadObjData(answer);
    if (!texts.filled) {
        FUZZ_CHECK(form->EName->text().isEmpty() && form->ETankSize->text().isEmpty());
        FUZZ_CHECK(form->MainTankText() == QStringLiteral("before"));
        FUZZ_CHECK(form->ExtraTankText() == QStringLiteral("before2"));
        return 0;
    }
    FUZZ_CHECK(form->MainTankText() == texts.mainTank && form->ExtraTankText() == texts.extraTank);
    FUZZ_CHECK(form->ETankSize->text() == texts.mainTank + QLatin1Char('/') + texts.extraTank);
    FUZZ_CHECK(form->EType->text() == QStringLiteral("SMS") || form->EType->text() == QStringLiteral("GPRS"));
    FUZZ_CHECK(form->ObjVersionEdit->text() == texts.version);
    (void)TViewObjDataForm::TankLitres(texts.mainTank);
    (void)TViewObjDataForm::TankLitres(texts.extraTank);
    return 0;
}
