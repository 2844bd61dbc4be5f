#pragma once

#include "treefile/directory_source.h"

/// A view whose figures are weighed in the frame's measure (Options > Apparent Sizes, Disk
/// Usage): the frame hands every open one each change of the choice.
class MeasuredView {
  public:
    virtual ~MeasuredView() = default;
    /// Shows the view's drive in the measure from now on, its title saying so as a view opened
    /// in it does; the view reads its drive again, keeping its scroll position and selection
    /// where the directory is still shown. Nothing happens when the view shows it already.
    virtual void show_measure(Measure measure) = 0;
};
