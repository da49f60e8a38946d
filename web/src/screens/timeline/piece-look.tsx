// A piece of the day as both day views draw it, the timeline's lanes and Today's desk: its look by kind, ink and
// state, and the glyph before its title.
import { cx } from "../../kit/class-join.ts";
import { Glyph, Icon } from "../../kit/icons.tsx";
import type { Piece } from "./model.ts";
import "./pieces.css";

export const pieceGlyph = (piece: Piece) => {
  if (piece.glyph === "plus") return <Icon name="plus" size={14} />;
  if (piece.glyph === "meeting") return <Glyph name="pair" size={14} />;
  return piece.glyph ? <Glyph name={piece.glyph} size={14} /> : null;
};

/** A piece's look: its kind, ink and plan state, whether it runs or starts before the window, and what else is asked. */
export const pieceClass = (piece: Piece, ...more: (string | false | null | undefined)[]) =>
  cx(
    "tl-piece press",
    `tl-piece--${piece.kind}`,
    `tl-piece--${piece.ink}`,
    piece.running && "tl-piece--running",
    piece.cut && "tl-piece--cut",
    piece.state && `tl-piece--${piece.state}`,
    ...more,
  );
