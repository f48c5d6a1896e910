// A script that opens no window: it quits as soon as it has started.
import { setRunState } from "Vorel/Engine";
export default async () => { await setRunState(6); };
