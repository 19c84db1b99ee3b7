#pragma once
// Toolbar base of the map back-ends other than the own engine: it builds only
// the buttons its derived toolbar asks for (a list of TMapControlBarBtn
// values, with the own toolbar's glyphs), lays them out like the own toolbar
// and hands each click to ButtonPressed. Buttons for showing texts,
// following, the scale and the trace stay pressed after a click; all others
// spring back.

#include "mapui/VclMapControlBar.h"

#include <QFrame>
#include <QList>

#include <vector>

class QToolButton;
class TMapFramePanelBase;

class TVclMapFrameControlBarBase : public QFrame
{
    Q_OBJECT

public:
    explicit TVclMapFrameControlBarBase(QWidget *owner = nullptr);
    ~TVclMapFrameControlBarBase() override;

    // Replaces all buttons by one per value, in list order.
    void SetButtons(const QList<TMapControlBarBtn> &values);
    void Down(TMapControlBarBtn value, bool down);
    bool Down(TMapControlBarBtn value) const;

    void SetFramePanel(TMapFramePanelBase *panel) { m_framePanel = panel; }
    TMapFramePanelBase *GetFramePanel() const { return m_framePanel; }

    int ButtonNum() const { return int(m_buttons.size()); }
    QToolButton *Button(int index) const { return m_buttons.at(size_t(index)); }
    int ButtonExtent() const { return m_extent; }

    // Docking edge, as the own toolbar's (TMapControlBar::alTop ...).
    void SetAlign(int align);
    int GetAlign() const { return m_align; }

    // Lays the visible buttons out for the given size.
    void SetSize(int width, int height);
    // The least room the visible buttons take whole: side by side along the
    // top or the bottom, stacked on a side.
    QSize minimumSizeHint() const override;

protected:
    virtual void ButtonClick(QToolButton *sender);
    virtual void ButtonPressed(TMapControlBarBtn value) = 0;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FreeButtons();
    int VisibleButtons() const;

    int m_minWidth = 0;
    int m_minHeight = 0;
    std::vector<QToolButton *> m_buttons;
    int m_extent = 0;
    TMapFramePanelBase *m_framePanel = nullptr;
    QList<TMapControlBarBtn> m_values;
    TMapControlBarBtns m_present;
    TMapControlBarBtns m_latching{mcbShowText, mcbFollowObject, mcbShowScale, mcbShowTrace};
    int m_align = TMapControlBar::alTop;
};
