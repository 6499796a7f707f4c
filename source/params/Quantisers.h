#pragma once

/** Free quantisers used by parameter values and their controls.

    quantiseBeat snaps a time in measures to a musical grid chosen by an index:
      2 dotted, 3 straight, 4 triplets, 5 common (straight, dotted or triplet, whichever is nearest),
      6 and 9 whole numbers, 7 and 8 even/odd steps, 10 whole numbers or their reciprocals,
      11 steps of five. Any other index returns the value unchanged. The sign is kept.

    nearestPowerOfTwo returns the power of two nearest to |x| on a logarithmic scale (0 for 0).

    quantisePitch moves a value in semitones up to the next note of a 12-note scale: bit k of the
    scale mask set means the note k semitones above the base key belongs to the scale. A mask of 1
    or less means no quantisation. The result is never below the truncated input.
*/
double quantiseBeat (double value, int index);
double nearestPowerOfTwo (double x);
double quantisePitch (int baseKey, int scaleMask, double semitones);
