import { useState } from "react";

// The page's HTTP authentication, asked in the pane: headless Chromium has no prompt of its own.

export interface AuthAsk {
  url: string;
  origin: string;
  realm: string;
  proxy: boolean;
}

export function AuthPrompt({ ask, answer }: { ask: AuthAsk; answer: (credentials: { username: string; password: string } | null) => void }) {
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  return (
    <form
      className="zv-browser-dialog"
      role="dialog"
      aria-label="Sign in"
      onSubmit={(e) => {
        e.preventDefault();
        answer({ username, password });
      }}
    >
      <p>
        {ask.proxy ? "The proxy" : ask.origin || ask.url} asks you to sign in{ask.realm ? ` to “${ask.realm}”` : ""}.
      </p>
      <input className="zv-input" aria-label="User name" autoFocus autoComplete="off" value={username} onChange={(e) => setUsername(e.target.value)} />
      <input className="zv-input" aria-label="Password" type="password" autoComplete="off" value={password} onChange={(e) => setPassword(e.target.value)} />
      <div>
        <button type="submit" className="zv-btn">Sign in</button>
        <button type="button" className="zv-btn" onClick={() => answer(null)}>Cancel</button>
      </div>
    </form>
  );
}
