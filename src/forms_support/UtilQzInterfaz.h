#pragma once
// What the theming engine needs of a button bar placed on a form. The bar control
// implements this; AplicarEstiloForm finds it among the form's widgets at run time.
#include <QtGlobal>

class UtilQzInterfaz {
public:
    virtual ~UtilQzInterfaz() = default;
    // The writable Theme property: the bar derives its theme again from its own user and
    // database context (the value written is not used).
    virtual void setTheme(qint16 theme) = 0;
    // Makes theme nStyle (1 to 5; anything else counts as 2) the bar's current theme,
    // recolours and repaints its items. nStyle is not changed.
    virtual void ApplyColorStyle(qint16& nStyle) = 0;
};
