// The small ask field other screens carry: it keeps its own text unless given one, clears on Escape, and submits to
// its owner or, without one, leads to /find with the text.
import { useNavigate } from "@tanstack/react-router";
import { useState, type KeyboardEvent } from "react";
import { Icon } from "./icons.tsx";

export const ASK_FIELD_TEXT = "Ask, or find something you said";

/** Escape empties a field that has text (and goes no further); an empty field leaves Escape to others. */
export function escapeClears(text: string, change: (text: string) => void) {
  return (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Escape" || text === "") return;
    event.preventDefault();
    event.stopPropagation();
    change("");
  };
}

export interface AskFieldProps {
  value?: string;
  onChange?(text: string): void;
  onSubmit?(text: string): void;
  autoFocus?: boolean;
  label?: string;
  placeholder?: string;
}

export function AskField({ value, onChange, onSubmit, autoFocus, label = ASK_FIELD_TEXT, placeholder = ASK_FIELD_TEXT }: AskFieldProps) {
  const navigate = useNavigate();
  const [own, setOwn] = useState("");
  const controlled = value !== undefined && onChange !== undefined;
  const text = controlled ? value : own;
  const change = controlled ? onChange : setOwn;
  return (
    <form
      role="search"
      className="search-field field ask-field"
      onSubmit={(event) => {
        event.preventDefault();
        if (onSubmit) {
          onSubmit(text);
          return;
        }
        const q = text.trim();
        void navigate({ to: "/find", search: (q !== "" ? { q } : {}) as never });
      }}
    >
      <Icon name="search" size={18} className="search-field__icon" />
      <input
        className="input search-field__input"
        type="search"
        value={text}
        aria-label={label}
        placeholder={placeholder}
        autoFocus={autoFocus}
        onChange={(event) => change(event.target.value)}
        onKeyDown={escapeClears(text, change)}
      />
    </form>
  );
}
