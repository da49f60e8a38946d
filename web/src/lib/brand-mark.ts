// The brand mark's drawings: only the screens that show the mark load them.
import { circle, roundRect } from "./shapes.ts";

/** A cut of the brand mark: its view box, the filled lines and the filled dot. */
export interface BrandCut {
  width: number;
  height: number;
  lines: string;
  dot: string;
}

/** Three bars of a day's log and the dot of now; the small cut has heavier bars that hold up at icon sizes. */
export const brandMark: { master: BrandCut; small: BrandCut } = {
  master: {
    width: 732,
    height: 513.4,
    lines: roundRect(0, 0, 732, 110, 55) + roundRect(0, 201.7, 560, 110, 55) + roundRect(0, 403.4, 330, 110, 55),
    dot: circle(470, 458.4, 55),
  },
  small: {
    width: 722.9,
    height: 529.4,
    lines: roundRect(0, 0, 722.9, 130, 65) + roundRect(0, 199.7, 540, 130, 65) + roundRect(0, 399.4, 310, 130, 65),
    dot: circle(460, 464.4, 65),
  },
};

/** The small cut serves drawings at most this wide. */
export const BRAND_SMALL_MAX_WIDTH = 48;
