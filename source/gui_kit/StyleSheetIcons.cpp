// The program's vector icons, rebuilt from the palette at every scheme change.

#include "gui_kit/StyleSheet.h"

#include <optional>

using namespace juce;

namespace
{
    // Alpha 0, so a stroke or fill in this colour draws nothing. It still replaces the colour the
    // icon had, which an unset value does not.
    const Colour transparent (0x00000000);
    // The values are 0xAARRGGBB and start with ff, fully opaque. See-through tints are derived
    // where needed with withAlpha().
    const Colour grey (0xff808080), gold (0xffffd700), lightBlue (0xffadd8e6), darkRed (0xff8b0000),
                 red (0xffff0000), blue (0xff0000ff), green (0xff008000), darkGreen (0xff006400),
                 lightGreen (0xff90ee90), lightGrey (0xffd3d3d3), darkGoldenrod (0xffb8860b),
                 goldenrod (0xffdaa520), darkBlue (0xff00008b), skyBlue (0xff87ceeb), white (0xffffffff),
                 yellowGreen (0xff9acd32), lemonChiffon (0xfffffacd), salmon (0xfffa8072),
                 deepSkyBlue (0xff00bfff), beige (0xfff5f5dc), orange (0xffffa500);

    /** Sets the width, stroke fill, fill and path of one icon; an unset colour keeps its default. */
    struct IconSetter
    {
        // Held by reference, so a setter must not outlive its sheet; buildIcons() keeps its setter
        // local.
        StyleSheet& sheet;

        // Stroke comes before fill and both have the same type, so swapped arguments would still
        // compile. The icon is edited in place, while the path is only read, so the caller can go
        // on extending it for the next icon.
        void operator() (int index, const Path& path, float width,
                         std::optional<FillType> stroke, std::optional<FillType> fill) const
        {
            auto& icon = sheet.getIcon (index);
            icon.setStrokeThickness (width);

            // When unset, the icon goes on with the stroke fill it already has, also at a rebuild.
            if (stroke.has_value())
                icon.setStrokeFill (*stroke);

            if (fill.has_value())
                icon.setFill (*fill);

            icon.setPath (path);
        }
    };

    // Joins the points with straight lines in list order. An empty list gives an empty path;
    // closed adds the edge from the last point back to the first.
    Path polyline (std::initializer_list<Point<float>> points, bool closed = false)
    {
        Path p;
        bool first = true;

        for (auto pt : points)
        {
            // The first point has to open the sub-path: lineTo() on an empty path would start at
            // (0, 0) and add a stray line from there.
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);

            first = false;
        }

        if (closed)
            p.closeSubPath();

        return p;
    }

    // x and y are the top left corner of the bounding box and size is the diameter, so circle (0,
    // 0, 20) is centred on (10, 10).
    Path circle (float x, float y, float size)
    {
        Path p;
        p.addEllipse (x, y, size, size);
        return p;
    }

    Path line (float x1, float y1, float x2, float y2)
    {
        Path p;
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
        return p;
    }

    // Maps y to height - y: the scale negates y, then the shift brings it back. With height 20, y
    // 7 becomes 13. The path is taken by value, so the caller's own stays unflipped.
    Path flippedVertically (Path p, float height)
    {
        p.applyTransform (AffineTransform::scale (1.0f, -1.0f).translated (0.0f, height));
        return p;
    }

    // The tip lies at (x2, y2). The result is a closed outline with a shaft 2 thick and a head 8
    // wide and 7 long, so it shows its fill as well as its stroke.
    Path arrow (float x1, float y1, float x2, float y2)
    {
        Path p;
        p.addArrow (Line<float> (x1, y1, x2, y2), 2.0f, 8.0f, 7.0f);
        return p;
    }
}

// The palette colours are read once at the start, so they must hold the new scheme before the
// call. An icon is known only by its index: 0 to 82 except 75 are each set once, not in numeric
// order. Each path uses its own units, with y growing downwards.
void StyleSheet::buildIcons()
{
    const IconSetter set { *this };
    const auto text = textColour, background = backgroundColour, control = controlColour, accent = accentColour;
    // Leaves a colour alone, whereas transparent overwrites it with nothing visible.
    const std::optional<FillType> unset;

    auto fill = [] (Colour c) { return std::optional<FillType> (FillType (c)); };

    // Scratch path shared by most sections. Each use has to begin with an assignment or clear(),
    // or the previous icon's outline would show up in the next one.
    Path p;

    // 0, 1: dial
    p = circle (0.0f, 0.0f, 20.0f);
    // The hand is centred on x 10 and runs from the rim to the middle, so the dial points straight
    // up.
    p.addRectangle (9.5f, 0.0f, 1.0f, 10.0f);
    set (0, p, 4.0f, fill (grey), fill (transparent));
    // The cast selects the 0 to 255 overload of withAlpha(); a plain int would be ambiguous with
    // the float one. 0x80 is 128 of 255, about half opaque.
    set (1, p, 4.0f, fill (gold), fill (gold.withAlpha ((uint8) 0x80)));

    // 2: lightning bolt
    p = polyline ({ { 5, 0 }, { 0, 11 }, { 6, 11 }, { 2, 25 }, { 12, 8 }, { 8, 8 }, { 10, 0 } }, true);
    set (2, p, 2.0f, fill (lightBlue), fill (lightBlue.withAlpha ((uint8) 0x4c)));

    // 3..6: big circles
    p = circle (0.0f, 0.0f, 45.0f);
    set (3, p, 6.0f, fill (darkRed), fill (darkRed.withAlpha ((uint8) 0x80)));
    set (4, p, 6.0f, fill (darkRed), fill (red));
    set (5, p, 8.0f, fill (Colour (0xffaa0000)), fill (transparent));
    set (6, p, 8.0f, fill (red), fill (blue));

    // 7: stacked layers
    p = polyline ({ { 0, 6 }, { 10, 0 }, { 20, 6 }, { 10, 12 } }, true);
    // Two open V shapes repeat the diamond's lower edges 4 and 8 units further down, so the layers
    // below show only their front rims.
    p.addPath (polyline ({ { 0, 10 }, { 10, 16 }, { 20, 10 } }));
    p.addPath (polyline ({ { 0, 14 }, { 10, 20 }, { 20, 14 } }));
    set (7, p, 2.0f, fill (darkRed), fill (red.withAlpha ((uint8) 0x80)));

    // 8, 10, 11: play; 14 next; 15 previous
    const auto play = polyline ({ { 0, 0 }, { 0, 40 }, { 35, 20 } }, true);
    set (8, play, 3.0f, fill (green), fill (darkGreen));
    set (10, play, 3.0f, fill (green), fill (lightGreen));
    set (11, play, 3.0f, fill (lightGrey), fill (transparent));

    p = play;
    // The bar covers x 34 to 36, centred on the triangle's tip at x 35.
    p.addRectangle (34.0f, 0.0f, 2.0f, 40.0f);
    set (14, p, 5.0f, fill (green), fill (transparent));

    // The play triangle mirrored by x = 40 - x: its tip at 35 moves to 5.
    p = polyline ({ { 40, 0 }, { 40, 40 }, { 5, 20 } }, true);
    p.addRectangle (-1.0f, 0.0f, 2.0f, 40.0f);
    set (15, p, 5.0f, fill (green), fill (transparent));

    // 9: pause
    p.clear();
    // The stroke forms most of each bar. At thickness 5 it reaches 2.5 to both sides of the
    // outline, so x 4 to 6 becomes 1.5 to 8.5 and the transparent inside is covered.
    p.addRectangle (4.0f, 0.0f, 2.0f, 20.0f);
    p.addRectangle (14.0f, 0.0f, 2.0f, 20.0f);
    set (9, p, 5.0f, fill (text), fill (transparent));

    // 12: arrow down onto a bar
    p = arrow (10.0f, 0.0f, 10.0f, 16.0f);
    // Starts 2 units below the arrow's tip at y 16, which keeps the two shapes apart.
    p.addRectangle (0.0f, 18.0f, 20.0f, 2.0f);
    set (12, p, 1.0f, fill (darkGoldenrod), fill (goldenrod));

    // 13, 16: squares
    p.clear();
    p.addRectangle (0.0f, 0.0f, 16.0f, 16.0f);
    set (13, p, 3.0f, fill (blue), fill (darkBlue));
    set (16, p, 3.0f, fill (skyBlue), fill (blue));

    // 17: upload, 18: download
    const auto tray = polyline ({ { 0, 12 }, { 0, 20 }, { 20, 20 }, { 20, 12 } });
    // Works on a copy, as the download icon needs the bare tray again.
    p = tray;
    p.addPath (polyline ({ { 10, 14 }, { 10, 0 } }));
    p.addPath (polyline ({ { 5, 5 }, { 10, 0 }, { 15, 5 } }));
    set (17, p, 1.0f, fill (white), fill (transparent));

    p = tray;
    p.addPath (polyline ({ { 10, 0 }, { 10, 14 } }));
    p.addPath (polyline ({ { 5, 9 }, { 10, 14 }, { 15, 9 } }));
    set (18, p, 1.0f, fill (white), fill (transparent));

    // 19: folder with a plus; 56: folder
    const auto folder = polyline ({ { 0, 3 }, { 7, 3 }, { 9, 6 }, { 20, 6 }, { 20, 18 }, { 0, 18 } }, true);
    p = folder;
    // The plus is centred on (10, 12), the middle of the folder's body between y 6 and y 18.
    p.addPath (line (10.0f, 8.5f, 10.0f, 15.5f));
    p.addPath (line (6.5f, 12.0f, 13.5f, 12.0f));
    set (19, p, 1.5f, fill (white), fill (transparent));
    set (56, folder, 1.5f, fill (white), fill (transparent));

    // 20: share
    p = circle (0.0f, 7.0f, 6.0f);
    p.addEllipse (14.0f, 0.0f, 6.0f, 6.0f);
    p.addEllipse (14.0f, 14.0f, 6.0f, 6.0f);
    // The ends lie just inside the circles' radius of 3: (5.5, 8.5) is about 2.9 from the centre
    // (3, 10). The lines therefore meet the rims without a gap.
    p.addPath (line (5.5f, 8.5f, 14.5f, 4.0f));
    p.addPath (line (5.5f, 11.5f, 14.5f, 16.0f));
    set (20, p, 1.0f, fill (text), fill (background));

    // 21: large X
    p = line (0.0f, 0.0f, 20.0f, 20.0f);
    p.addPath (line (20.0f, 0.0f, 0.0f, 20.0f));
    // Two bare lines enclose no area, so there is no fill to choose.
    set (21, p, 6.0f, fill (text), unset);

    // 22..24: loop
    p = circle (0.0f, 0.0f, 20.0f);
    // The heads sit on the ring at x 20 and x 0. The right one points down and the left one up,
    // which reads as clockwise motion.
    p.addTriangle (17.0f, 10.0f, 23.0f, 10.0f, 20.0f, 14.0f);
    p.addTriangle (-3.0f, 10.0f, 3.0f, 10.0f, 0.0f, 6.0f);
    set (22, p, 3.0f, fill (darkGreen), fill (transparent));
    set (23, p, 3.0f, fill (text), fill (transparent));
    set (24, p, 3.0f, fill (yellowGreen), fill (transparent));

    // 25..27: concentric circles
    p.clear();
    // Each step moves the corner back by 2.5 and widens the box by 5, so the centre stays at (10,
    // 10). The diameters are 5, 10, 15 and 20.
    for (int i = 0; i < 4; ++i)
        p.addEllipse (10.0f - 2.5f * (float) (i + 1), 10.0f - 2.5f * (float) (i + 1), 5.0f * (float) (i + 1), 5.0f * (float) (i + 1));
    set (25, p, 2.0f, fill (white), fill (transparent));
    set (26, p, 2.0f, fill (text), fill (transparent));
    set (27, p, 2.0f, fill (yellowGreen), fill (transparent));

    // 28, 29: circle crossed by a diagonal
    p = circle (0.0f, 0.0f, 20.0f);
    // A circle of radius 10 crosses this diagonal at about 2.9 and 17.1, so the line ends right at
    // the rim.
    p.addPath (line (3.0f, 3.0f, 17.0f, 17.0f));
    set (28, p, 4.0f, fill (text), fill (transparent));
    set (29, p, 3.0f, fill (red), fill (transparent));

    // 30, 31: ramp
    p = polyline ({ { 0, 20 }, { 20, 0 }, { 20, 20 } }, true);
    set (30, p, 4.0f, fill (control), unset);
    set (31, p, 4.0f, fill (goldenrod), unset);

    // 32: two opposite arrows, grey gradient from top to y 20
    p = arrow (2.0f, 6.0f, 18.0f, 6.0f);
    p.addPath (arrow (18.0f, 14.0f, 2.0f, 14.0f));
    {
        // Both ends have x 0 and the last argument turns off the radial form, so the shade changes
        // only with y, in the units of the path.
        ColourGradient gradient (grey.withBrightness (0.8f), 0.0f, 0.0f, grey.withBrightness (0.2f), 0.0f, 20.0f, false);
        set (32, p, 1.0f, FillType (gradient), unset);
    }

    // 33..36: double chevrons
    p = polyline ({ { 0, 0 }, { 8, 10 }, { 0, 20 } });
    p.addPath (polyline ({ { 10, 0 }, { 18, 10 }, { 10, 20 } }));
    set (33, p, 3.0f, fill (text), unset);
    set (34, p, 3.0f, fill (lightBlue), unset);

    // Mirrors the chevrons above by x = 18 - x, so 0 becomes 18 and 8 becomes 10.
    p = polyline ({ { 18, 0 }, { 10, 10 }, { 18, 20 } });
    p.addPath (polyline ({ { 8, 0 }, { 0, 10 }, { 8, 20 } }));
    set (35, p, 3.0f, fill (text), unset);
    set (36, p, 3.0f, fill (lightBlue), unset);

    // 37: square with an inner square
    p.clear();
    p.addRectangle (0.0f, 0.0f, 20.0f, 20.0f);
    p.addRectangle (5.0f, 5.0f, 10.0f, 10.0f);
    set (37, p, 1.0f, fill (text), fill (transparent));

    // 38, 39: list
    p.clear();
    for (int i = 0; i < 3; ++i)
    {
        // Gives rows at y 3, 10 and 17. The dot is 2 high and starts at y - 1, which centres it on
        // its line.
        const float y = 3.0f + 7.0f * (float) i;
        p.addEllipse (0.0f, y - 1.0f, 2.0f, 2.0f);
        p.addPath (line (6.0f, y, 20.0f, y));
    }
    set (38, p, 4.0f, fill (grey), fill (transparent));
    set (39, p, 4.0f, fill (gold), fill (transparent));

    // 40: menu
    p.clear();
    // The bars begin at y 2, 9 and 16 and are 4 high, leaving gaps of 3.
    for (int i = 0; i < 3; ++i)
        p.addRectangle (0.0f, 2.0f + 7.0f * (float) i, 20.0f, 4.0f);
    set (40, p, 1.5f, fill (lightBlue), fill (transparent));

    // 41, 42: stacked cards
    p.clear();
    // Each card lies 3 further left and 2 further down than the one before, so the three together
    // fill a 20 x 20 box.
    p.addRoundedRectangle (6.0f, 0.0f, 14.0f, 16.0f, 2.0f);
    p.addRoundedRectangle (3.0f, 2.0f, 14.0f, 16.0f, 2.0f);
    p.addRoundedRectangle (0.0f, 4.0f, 14.0f, 16.0f, 2.0f);
    set (41, p, 2.0f, fill (grey), fill (grey.withAlpha ((uint8) 0x54)));
    set (42, p, 2.0f, fill (lemonChiffon), fill (lemonChiffon.withAlpha ((uint8) 0x80)));

    // 43..47: arrows
    p = polyline ({ { 10, 20 }, { 10, 0 } });
    p.addPath (polyline ({ { 3, 7 }, { 10, 0 }, { 17, 7 } }));
    set (43, p, 5.0f, fill (white), fill (transparent));
    set (45, p, 5.0f, fill (goldenrod), fill (transparent));

    p = polyline ({ { 0, 10 }, { 20, 10 } });
    p.addPath (polyline ({ { 13, 3 }, { 20, 10 }, { 13, 17 } }));
    set (44, p, 5.0f, fill (white), fill (transparent));

    p = polyline ({ { 10, 0 }, { 10, 20 } });
    p.addPath (polyline ({ { 3, 13 }, { 10, 20 }, { 17, 13 } }));
    set (46, p, 5.0f, fill (white), fill (transparent));
    set (47, p, 5.0f, fill (goldenrod), fill (transparent));

    // 48, 49: house
    p = polyline ({ { 0, 10 }, { 10, 0 }, { 20, 10 }, { 17, 10 }, { 17, 20 }, { 12, 20 }, { 12, 14 },
                    { 8, 14 }, { 8, 20 }, { 3, 20 }, { 3, 10 } }, true);
    set (48, p, 2.0f, fill (lightBlue), fill (lightBlue.withAlpha ((uint8) 0x4c)));
    set (49, p, 5.0f, fill (gold), fill (gold.withAlpha ((uint8) 0x4c)));

    // 50: seven-pointed star
    p.clear();
    // The inner radius, 5, comes before the outer one, 10.
    p.addStar ({ 10.0f, 10.0f }, 7, 5.0f, 10.0f);
    set (50, p, 2.0f, fill (lightBlue), fill (transparent));

    // 51: piano octave
    p.clear();
    p.addRectangle (0.0f, 0.0f, 21.0f, 20.0f);
    p.addPath (line (7.0f, 0.0f, 7.0f, 20.0f));
    p.addPath (line (14.0f, 0.0f, 14.0f, 20.0f));
    // The short keys are 4 wide and centred on the dividers: 5 to 9 around x 7, and 12 to 16
    // around x 14.
    p.addRectangle (5.0f, 0.0f, 4.0f, 12.0f);
    p.addRectangle (12.0f, 0.0f, 4.0f, 12.0f);
    set (51, p, 1.0f, fill (lightGreen), fill (transparent));

    // 52: loudspeaker
    p = polyline ({ { 0, 7 }, { 5, 7 }, { 11, 2 }, { 11, 18 }, { 5, 13 }, { 0, 13 } }, true);
    // Arc angles are radians clockwise from the top. 0.8 to 2.35 is centred near pi / 2, so the
    // wave faces right. The final true starts a new sub-path; without it a line would join the arc
    // to the cone.
    p.addCentredArc (11.0f, 10.0f, 5.0f, 5.0f, 0.0f, 0.8f, 2.35f, true);
    p.addCentredArc (11.0f, 10.0f, 8.5f, 8.5f, 0.0f, 0.7f, 2.45f, true);
    set (52, p, 1.5f, fill (salmon), fill (salmon.withBrightness (0.5f)));

    // 53: grid in a rounded square
    p.clear();
    p.addRoundedRectangle (0.0f, 0.0f, 20.0f, 20.0f, 4.0f);
    // Lines at 5, 10 and 15 make four cells each way; they stop 2 units short of the border.
    for (int i = 1; i < 4; ++i)
    {
        p.addPath (line (5.0f * (float) i, 2.0f, 5.0f * (float) i, 18.0f));
        p.addPath (line (2.0f, 5.0f * (float) i, 18.0f, 5.0f * (float) i));
    }
    set (53, p, 1.0f, fill (lightGrey), fill (transparent));

    // 54: plus sign; 55: small X
    {
        Path plus;
        // Both bars are centred on 10 but span only 2 to 18, so alone they would be fitted as a 16
        // x 16 shape.
        plus.addRectangle (9.0f, 2.0f, 2.0f, 16.0f);
        plus.addRectangle (2.0f, 9.0f, 16.0f, 2.0f);
        plus.startNewSubPath (0.0f, 0.0f);   // keep the 20 x 20 box when the icon is fitted
        plus.startNewSubPath (20.0f, 20.0f);
        set (54, plus, 0.0f, fill (accent), fill (accent.withAlpha ((uint8) 0x00)));
    }

    p = line (5.0f, 5.0f, 15.0f, 15.0f);
    p.addPath (line (15.0f, 5.0f, 5.0f, 15.0f));
    set (55, p, 2.0f, fill (lightBlue), fill (transparent));

    // 57: page with a folded corner
    p = polyline ({ { 2, 0 }, { 13, 0 }, { 18, 5 }, { 18, 20 }, { 2, 20 } }, true);
    // Adds the flap's two inner edges; the slanted edge from (13, 0) to (18, 5) already belongs to
    // the page.
    p.addPath (polyline ({ { 13, 0 }, { 13, 5 }, { 18, 5 } }));
    set (57, p, 1.0f, fill (white), fill (transparent));

    // 58: padlock
    p.clear();
    p.addRoundedRectangle (1.0f, 9.0f, 18.0f, 11.0f, 2.0f);
    p.startNewSubPath (5.0f, 9.0f);
    p.lineTo (5.0f, 5.0f);
    // Runs from 9 o'clock over the top to 3 o'clock, that is from (5, 5) to (15, 5). It continues
    // the current sub-path, so the shackle is one unbroken line.
    p.addCentredArc (10.0f, 5.0f, 5.0f, 5.0f, 0.0f, -MathConstants<float>::halfPi, MathConstants<float>::halfPi);
    p.lineTo (15.0f, 9.0f);
    set (58, p, 2.0f, fill (gold), fill (gold.withAlpha ((uint8) 0x80)));

    // 59: "$"
    {
        GlyphArrangement glyphs;
        glyphs.addLineOfText (Font (25.0f), "$", 0.0f, 0.0f);
        // createPath() appends to the path it is given, so the previous icon has to go first.
        p.clear();
        glyphs.createPath (p);
        set (59, p, 0.0f, fill (green), fill (green));
    }

    // 60: check mark
    p = polyline ({ { 0, 11 }, { 3, 8 }, { 7, 12 }, { 17, 2 }, { 20, 5 }, { 7, 18 } }, true);
    set (60, p, 0.0f, fill (green), fill (green));

    // 61, 62: magnifier
    p = circle (0.0f, 0.0f, 14.0f);
    // The rim crosses the diagonal at about 11.95, so the handle starts right on it.
    p.addPath (line (12.0f, 12.0f, 20.0f, 20.0f));
    set (61, p, 1.0f, fill (white), fill (transparent));
    // Extends the magnifier just stored as 61 with a plus centred on the lens at (7, 7). This must
    // come after that call, or 61 would show the plus too.
    p.addPath (line (7.0f, 3.5f, 7.0f, 10.5f));
    p.addPath (line (3.5f, 7.0f, 10.5f, 7.0f));
    set (62, p, 1.0f, fill (white), fill (transparent));

    // 63: camera (50 x 40)
    p.clear();
    p.addRoundedRectangle (0.0f, 8.0f, 50.0f, 32.0f, 4.0f);
    p.addRectangle (16.0f, 0.0f, 18.0f, 8.0f);
    p.addEllipse (15.0f, 14.0f, 20.0f, 20.0f);
    // With the even-odd rule, a point in the lens lies inside both body and circle, an even count,
    // and stays unfilled. The lens becomes a hole.
    p.setUsingNonZeroWinding (false);
    set (63, p, 0.0f, unset, fill (deepSkyBlue.withSaturation (0.6f)));

    // 64: cloud
    p.clear();
    p.addEllipse (0.0f, 8.0f, 10.0f, 10.0f);
    p.addEllipse (5.0f, 2.0f, 12.0f, 12.0f);
    p.addEllipse (13.0f, 6.0f, 10.0f, 10.0f);
    p.addRoundedRectangle (4.0f, 12.0f, 15.0f, 6.0f, 2.0f);
    set (64, p, 2.0f, fill (beige), fill (beige.withAlpha ((uint8) 0x99)));

    // 65: open book
    p = polyline ({ { 10, 4 }, { 5, 2 }, { 0, 3 }, { 0, 18 }, { 5, 17 }, { 10, 19 }, { 15, 17 }, { 20, 18 },
                    { 20, 3 }, { 15, 2 } }, true);
    p.addPath (line (10.0f, 4.0f, 10.0f, 19.0f));
    set (65, p, 1.0f, fill (white), fill (transparent));

    // 66: person
    p = circle (6.0f, 1.0f, 8.0f);
    p.startNewSubPath (1.0f, 20.0f);
    // Both control points are at y 11, but the curve only rises to 13.25 at its middle, which
    // leaves a gap below the head, whose lowest point is y 9.
    p.cubicTo (1.0f, 11.0f, 19.0f, 11.0f, 19.0f, 20.0f);
    p.closeSubPath();
    set (66, p, 1.0f, fill (lightGrey), fill (grey.withAlpha ((uint8) 0x80)));

    // 67: envelope
    p = polyline ({ { 0, 20 }, { 4, 0 }, { 9, 9 }, { 15, 9 }, { 20, 20 } });
    // The line peaks at x 4, drops to y 9, holds until x 15 and falls back to the base. It is left
    // open, so no stroke runs along the bottom.
    set (67, p, 1.0f, fill (orange), fill (transparent));

    // 68: mixer
    p.clear();
    for (int i = 0; i < 4; ++i)
    {
        const float x = 2.5f + 5.0f * (float) i;
        // (i * 3) % 4 yields 0, 3, 2, 1, which puts the knobs at y 4, 16, 12 and 8: different
        // heights without a table.
        const float knob = 4.0f + 4.0f * (float) ((i * 3) % 4);
        p.addPath (line (x, 0.0f, x, 20.0f));
        p.addRectangle (x - 1.5f, knob - 1.5f, 3.0f, 3.0f);
    }
    set (68, p, 2.0f, fill (lightGrey), fill (transparent));

    // 69: noise, a new random shape at every rebuild
    {
        auto& random = Random::getSystemRandom();
        p.clear();
        p.startNewSubPath (0.0f, 0.0f);

        // nextFloat() is at least 0 and below 1, so y ranges from -100 up to just under 100.
        for (int i = 0; i < 40; ++i)
            p.lineTo ((float) i, 200.0f * random.nextFloat() - 100.0f);

        p.lineTo (41.0f, 0.0f);
        // Stretches both axes separately to 200 x 100, so the icon has the same size whatever
        // peaks were drawn.
        p.scaleToFit (0.0f, 0.0f, 200.0f, 100.0f, false);
        set (69, p, 0.0f, unset, unset);
    }

    // 70: sine
    p.clear();
    for (int i = 0; i < 20; ++i)
    {
        // The last point, i = 19, is at 2.09 pi, so the curve shows slightly more than one full
        // cycle.
        const Point<float> pt ((float) i, std::sin (2.2f * MathConstants<float>::pi * (float) i / 20.0f) * 10.0f);

        if (i == 0)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
    }
    set (70, p, 1.0f, fill (white), fill (transparent));

    // 71: colour square
    p.clear();
    p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    {
        const FillType gradient (ColourGradient (red, 0.0f, 0.0f, blue, 10.0f, 10.0f, false));
        // Stroke and fill share one gradient, so the border blends into the square.
        set (71, p, 2.0f, gradient, gradient);
    }

    // 72: cog
    p.clear();
    p.startNewSubPath (10.0f, 0.0f);
    for (int i = 0; i < 10; ++i)
    {
        // Ten arcs of 36 degrees alternate between radius 10 and 7, giving five teeth. As no arc
        // starts a new sub-path, straight lines link their ends and form the flanks.
        const float radius = (i % 2 == 0) ? 10.0f : 7.0f;
        const float from = MathConstants<float>::twoPi * (float) i / 10.0f;
        const float to = MathConstants<float>::twoPi * (float) (i + 1) / 10.0f;
        p.addCentredArc (10.0f, 10.0f, radius, radius, 0.0f, from, to, false);
    }
    // The last arc ends at radius 7, at (10, 3); closing draws the final flank up to the start at
    // (10, 0).
    p.closeSubPath();
    p.addEllipse (7.5f, 7.5f, 5.0f, 5.0f);
    set (72, p, 1.2f, fill (grey), fill (grey.withAlpha ((uint8) 0x99)));

    // 73: circular arrow
    p.clear();
    // Leaves 0.6 radians open around the top, where the arrowhead's tip sits at (10, 1), on the
    // arc's own circle.
    p.addCentredArc (10.0f, 10.0f, 9.0f, 9.0f, 0.0f, 0.4f, MathConstants<float>::twoPi - 0.2f, true);
    p.addPath (polyline ({ { 7, 0 }, { 10, 1 }, { 7, 4 } }));
    set (73, p, 4.0f, fill (lightGreen), fill (transparent));

    // 74: level bars
    p.clear();
    // In each bar y plus height is 20, so all stand on one base line.
    p.addRectangle (0.0f, 12.0f, 3.0f, 8.0f);
    p.addRectangle (5.0f, 6.0f, 3.0f, 14.0f);
    p.addRectangle (10.0f, 9.0f, 3.0f, 11.0f);
    p.addRectangle (15.0f, 2.0f, 3.0f, 18.0f);
    set (74, p, 0.0f, unset, unset);

    // 75 stays empty.

    // 76..82: filter responses
    Path lowPass;
    lowPass.startNewSubPath (0.0f, 7.0f);
    // The curves meet at the peak (12.5, 0) with level control points on both sides, so there is
    // no kink.
    lowPass.cubicTo (7.5f, 7.0f, 10.0f, 0.0f, 12.5f, 0.0f);
    lowPass.cubicTo (15.0f, 0.0f, 18.0f, 30.0f, 20.0f, 30.0f);
    lowPass.lineTo (30.0f, 30.0f);
    set (76, lowPass, 0.0f, unset, unset);

    p = flippedVertically (lowPass, 20.0f);
    // Flip and half turn together map (x, y) to (-x, y - 20): a left-right mirror image. The
    // coordinates turn negative, so the icon relies on being fitted when drawn.
    p.applyTransform (AffineTransform::rotation (MathConstants<float>::pi));
    set (77, p, 0.0f, unset, unset);

    Path bandPass;
    bandPass.startNewSubPath (0.0f, 10.0f);
    bandPass.lineTo (5.0f, 10.0f);
    bandPass.cubicTo (10.0f, 10.0f, 15.0f, 0.0f, 20.0f, 0.0f);
    bandPass.cubicTo (25.0f, 0.0f, 30.0f, 10.0f, 35.0f, 10.0f);
    bandPass.lineTo (40.0f, 10.0f);
    set (78, bandPass, 0.0f, unset, unset);
    // y becomes 30 - y: the shoulders move from 10 to 20 and the peak from 0 to 30, turning the
    // hump into a dip.
    set (79, flippedVertically (bandPass, 30.0f), 0.0f, unset, unset);

    Path lowShelf;
    lowShelf.startNewSubPath (0.0f, 0.0f);
    lowShelf.lineTo (10.0f, 0.0f);
    lowShelf.cubicTo (11.0f, 0.0f, 11.0f, 10.0f, 12.0f, 10.0f);
    lowShelf.lineTo (22.0f, 10.0f);
    set (80, lowShelf, 0.0f, unset, unset);
    // y becomes 20 - y, so the line starts low at 20 and steps up to 10.
    set (81, flippedVertically (lowShelf, 20.0f), 0.0f, unset, unset);

    p.clear();
    p.startNewSubPath (0.0f, 10.0f);
    p.lineTo (10.0f, 10.0f);
    // Rises within 2 units, stays at the top from x 12 to 15 and falls within 2 again, symmetric
    // about x 13.5.
    p.cubicTo (11.0f, 10.0f, 11.0f, 0.0f, 12.0f, 0.0f);
    p.lineTo (15.0f, 0.0f);
    p.cubicTo (16.0f, 0.0f, 16.0f, 10.0f, 17.0f, 10.0f);
    p.lineTo (27.0f, 10.0f);
    set (82, p, 0.0f, unset, unset);
}
