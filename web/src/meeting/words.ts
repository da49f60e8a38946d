// Words the dot and the cards both say.

export const linesText = (count: number) => `${count} ${count === 1 ? "line" : "lines"}`;
