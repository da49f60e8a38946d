// The page's entry: the stylesheet, then the boot that picks what this window shows.
import "./host/styles/app.css";
import { boot } from "./host/boot/boot.tsx";

boot(document);
