#pragma once

#include <QProxyStyle>
#include <QStyleOptionViewItem>

#include <map>

// A list's own style that notes, as the list draws its cells, how each column's cells are told to
// cut a text that does not fit (the elide mode the list's delegate gives them).
class CutRecorder final : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            element == CE_ItemViewItem && item != nullptr)
            cuts[item->index.column()] = item->textElideMode;
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    mutable std::map<int, Qt::TextElideMode> cuts;
};
