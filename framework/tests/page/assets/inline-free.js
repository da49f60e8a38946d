export const inlineFree = 1;
